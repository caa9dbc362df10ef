#!/usr/bin/env bash
# Zanquilo beside what users would pick instead, in the same run, the
# programs interleaved, several rounds:
#   terminal: greed and moon-buggy (Debian's curses games) and zanquilo;
#   window:   sgt-puzzles' fifteen and gnome-taquin (the desktop sliding
#             puzzles) and zanquilo-window, all under one private Xvfb.
# For each program and round, once it waits on its board (zanquilo: the
# 3 x 3 playfield with the hint blinking; greed: its board; moon-buggy: its
# title and menu, the only screen where it waits; the puzzles: the board
# they open with):
#   - start to first frame: terminal programs run under `script`, whose
#     timing log gives the time of the output chunk that holds the end of
#     the first screen (a text of that screen); window programs are timed by
#     bench/window_first_frame, from the fork until the window shows a
#     picture (with at least so many colours; zanquilo: its light blue);
#   - idle CPU, percent of one core, from /proc/PID/stat (utime + stime of
#     all threads) over SECONDS (at least 10); beside it the same from the
#     threads' schedstat, in nanoseconds, for the small figures;
#   - bytes per second written to the terminal while idle (terminal
#     programs: the growth of `script`'s log);
#   - peak resident memory, VmHWM, at the end of the idle time.
# Prints min / median / max per program and the ratios of the medians,
# Zanquilo / peer. Not a test: it fails only when it cannot measure.
# The peers are installed here with apt-get when missing (they are no
# dependency of the project, so not in scripts/install-deps.sh).
# With --starts, only the terminal programs' start to their first frame,
# ROUNDS times each, interleaved (no idle time, no windows).
#   usage: bench/peers.sh [--starts] [BUILD_DIR] [ROUNDS] [SECONDS]
set -uo pipefail
starts_only=
if [[ "${1:-}" == --starts ]]; then starts_only=1; shift; fi
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
rounds=${2:-3}
seconds=${3:-12}
(( seconds >= 10 )) || { echo "SECONDS must be at least 10"; exit 2; }

peers=(greed moon-buggy sgt-puzzles gnome-taquin)
[[ -n "$starts_only" ]] && peers=(greed moon-buggy)
missing=()
for p in "${peers[@]}"; do
  [[ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" == installed ]] || missing+=("$p")
done
if (( ${#missing[@]} )); then
  echo "installing the peers: ${missing[*]}"
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo -E)
  export DEBIAN_FRONTEND=noninteractive
  if ! { "${sudo[@]}" apt-get update -qq &&
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; }; then
    echo "cannot install ${missing[*]}"
    exit 1
  fi
fi
for tool in tmux Xvfb xdotool script; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/install-deps.sh --test)"; exit 1; }
done
targets=(zanquilo)
[[ -n "$starts_only" ]] || targets+=(zanquilo-window window_first_frame)
cmake --build "$build" --target "${targets[@]}" >/dev/null ||
  { echo "cannot build zanquilo in $build"; exit 1; }

work=$(mktemp -d)
sock="peers$$"
xvfb_pid=
running=()  # pids of programs still to end
cleanup() {
  local p
  for p in "${running[@]}"; do kill "$p" 2>/dev/null; done
  tmux -L "$sock" kill-server 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 7>"$work/display"
Xvfb -displayfd 7 -screen 0 1600x1000x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 7>&-
for ((i = 0; i < 100; i++)); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "Xvfb did not start"; exit 1; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
# The desktop puzzles look for a session bus for their settings; there is
# none here, and without one GTK's settings store retries its writes at full
# CPU (thousands of warnings a second). A desktop has a working store: the
# in-memory one stands in for it.
export GSETTINGS_BACKEND=memory
tmux -L "$sock" -f /dev/null new-session -d -s idle -x 80 -y 25 "sleep 100000"

ticks=$(getconf CLK_TCK)
stat_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
sched_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
hwm_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status" 2>/dev/null; }

# idle PID: prints "cpu_stat_% cpu_sched_% bytes_per_s" over $seconds; the
# bytes are the growth of $log, when given.
idle() {
  local pid=$1 log=${2:-} t0 s0 b0 w0 t1 s1 b1 w1
  t0=$(stat_ticks "$pid"); s0=$(sched_ns "$pid"); b0=$([[ -n "$log" ]] && stat -c %s "$log" || echo 0)
  w0=$(date +%s%N)
  sleep "$seconds"
  t1=$(stat_ticks "$pid"); s1=$(sched_ns "$pid"); b1=$([[ -n "$log" ]] && stat -c %s "$log" || echo 0)
  w1=$(date +%s%N)
  awk -v t=$((t1 - t0)) -v s=$((s1 - s0)) -v b=$((b1 - b0)) -v ns=$((w1 - w0)) -v hz="$ticks" \
    -v has_log="${log:+1}" 'BEGIN { sec = ns / 1e9
      printf "%.3f %.3f %s\n", 100 * t / hz / sec, 100 * s / ns, has_log ? sprintf("%.1f", b / sec) : "-" }'
}

pane_text() { tmux -L "$sock" capture-pane -p -t "$1" 2>/dev/null | tr -d ' '; }
wait_pane() {  # wait_pane SESSION TEXT: until the pane shows the text (spaces ignored)
  local want="${2// /}" i
  for ((i = 0; i < 200; i++)); do
    pane_text "$1" | grep -qF -- "$want" && return 0
    sleep 0.05
  done
  echo "timed out waiting for \"$2\" in $1" >&2
  return 1
}

# The time (ms) from script's start to the output chunk that holds the end
# of the first occurrence of the marker.
first_chunk_ms() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
out = open(sys.argv[1], 'rb').read()
marker = sys.argv[3].encode()
at = out.find(marker)
if at < 0:
    print("nan"); sys.exit()
end = at + len(marker)
pos = out.find(b'\n') + 1  # script's header line
t = 0.0
for line in open(sys.argv[2]):
    delay, n = line.split()[:2]
    t += float(delay); pos += int(n)
    if pos >= end:
        print(f"{t * 1000:.1f}"); break
else:
    print("nan")
PY
}

# terminal NAME MARKER COMMAND: one round of a terminal program.
terminal() {
  local name=$1 marker=$2 cmd=$3 out="$work/$1.out" timing="$work/$1.timing" spid pid
  rm -f "$out" "$timing"
  tmux -L "$sock" new-session -d -s "$name" -x 80 -y 25 \
    "script -q -f -O '$out' -T '$timing' -c 'exec $cmd'"
  spid=$(tmux -L "$sock" display-message -p -t "$name" '#{pane_pid}')
  for ((i = 0; i < 100; i++)); do
    pid=$(pgrep -P "$spid" | head -n1)
    [[ -n "$pid" ]] && break
    sleep 0.02
  done
  [[ -n "$pid" ]] || { echo "$name did not start" >&2; return 1; }
  wait_pane "$name" "$marker" || return 1
  sleep 0.5
  local first
  first=$(first_chunk_ms "$out" "$timing" "$marker")
  if [[ -n "$starts_only" ]]; then
    echo "$name $first - - - -" >>"$work/results"
  elif [[ "$name" == zanquilo ]]; then
    wait_pane "$name" "Do you want instructions ?" || return 1
    tmux -L "$sock" send-keys -t "$name" n; wait_pane "$name" "Level (1-8) ?" || return 1
    tmux -L "$sock" send-keys -t "$name" 1; wait_pane "$name" "[U]sual" || return 1
    tmux -L "$sock" send-keys -t "$name" u; wait_pane "$name" "(y/n)?" || return 1
    tmux -L "$sock" send-keys -t "$name" y; wait_pane "$name" "┌──" || return 1
  fi
  if [[ -z "$starts_only" ]]; then
    sleep 1
    local figures
    figures=$(idle "$pid" "$out")
    echo "$name $first $figures $(hwm_kb "$pid")" >>"$work/results"
  fi
  # The curses games outlive the hang-up of their pane: ended by their pid.
  kill "$pid" 2>/dev/null
  tmux -L "$sock" kill-session -t "$name"
  for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
  kill -9 "$pid" 2>/dev/null
}

# window NAME PROBE_OPTIONS COMMAND...: one round of a window program.
window() {
  local name=$1 options=$2
  shift 2
  local report pid wid first
  # shellcheck disable=SC2086
  report=$(cd "$work" && env ZANQUILO_SEED=1 "$build/bench/window_first_frame" --keep $options -- "$@" \
             2>>"$work/$name.log") || { echo "$name: no first frame" >&2; return 1; }
  first=$(awk '/^first_frame_ms/ { print $2 }' <<<"$report")
  pid=$(awk '/^pid/ { print $2 }' <<<"$report")
  wid=$(awk '/^window/ { print $2 }' <<<"$report")
  running+=("$pid")
  if [[ "$name" == zanquilo-window ]]; then
    # To the playfield: no instructions, level 1, the usual goal, confirmed.
    sleep 0.5
    xdotool key --window "$wid" Return; sleep 0.5
    xdotool key --window "$wid" 1; sleep 0.3
    xdotool key --window "$wid" u; sleep 0.3
    xdotool key --window "$wid" y
  fi
  sleep 2
  local figures
  figures=$(idle "$pid")
  echo "$name $first $figures $(hwm_kb "$pid")" >>"$work/results"
  kill "$pid"
  for ((i = 0; i < 200; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
  kill -9 "$pid" 2>/dev/null
  running=()
}

echo "$(date -u +%F), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds, $seconds s idle each"
for ((round = 1; round <= rounds && ${starts_only:-0}; round++)); do
  # Started as the peers are, without env in front (its own start would count).
  terminal greed "Hit '?' for help" /usr/games/greed
  terminal zanquilo "╔" "$build/zanquilo NoSound"
  terminal moon-buggy "RET:start game" /usr/games/moon-buggy
done
for ((round = 1; round <= rounds && !${starts_only:-0}; round++)); do
  echo "round $round"
  terminal greed "Hit '?' for help" /usr/games/greed
  window sgt-fifteen "--min-colours 100" /usr/games/sgt-fifteen
  terminal zanquilo "╔" "env ZANQUILO_SEED=1 $build/zanquilo NoSound"
  window gnome-taquin "--min-colours 1000" /usr/games/gnome-taquin
  terminal moon-buggy "RET:start game" /usr/games/moon-buggy
  window zanquilo-window "--colour 5555FF" "$build/zanquilo-window" NoSound
done

echo
python3 - "$work/results" <<'PY'
import sys, statistics
rows = [l.split() for l in open(sys.argv[1])]
names = ["zanquilo", "greed", "moon-buggy", "zanquilo-window", "sgt-fifteen", "gnome-taquin"]
figures = [("start to first frame, ms", 1, "first frame"),
           ("idle CPU %, /proc/PID/stat", 2, "CPU (stat)"),
           ("idle CPU %, schedstat", 3, "CPU (schedstat)"),
           ("bytes/s to the terminal, idle", 4, "bytes/s"),
           ("peak memory VmHWM, MB", 5, "VmHWM")]
def values(name, col):
    out = []
    for r in rows:
        if r[0] != name or r[col] in ("-", "nan"): continue
        v = float(r[col])
        out.append(v / 1024 if col == 5 else v)
    return out
med = {}
for title, col, _ in figures:
    print(f"{title}:")
    for n in names:
        v = values(n, col)
        if not v: continue
        med[(n, col)] = statistics.median(v)
        print(f"  {n:16s} min {min(v):9.3f}  median {statistics.median(v):9.3f}  max {max(v):9.3f}  ({len(v)} runs)")
print("ratios of the medians, Zanquilo / peer:")
for zq, peers in (("zanquilo", ["greed", "moon-buggy"]), ("zanquilo-window", ["sgt-fifteen", "gnome-taquin"])):
    for p in peers:
        parts = []
        for title, col, short in figures:
            a, b = med.get((zq, col)), med.get((p, col))
            if a is None or b is None: continue
            parts.append(f"{short} {a / b:.2f}" if b > 0 else f"{short} - (peer 0)")
        print(f"  {zq} / {p}: " + "; ".join(parts))
PY
