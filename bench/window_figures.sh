#!/usr/bin/env bash
# Figures for the window front end, under Xvfb (software X server, no GPU):
#   - time from the fork to the first picture of the start screen in the
#     window, seen from outside (bench/window_first_frame: the X server's own
#     time stamp of the drawing that completes it), several runs;
#   - CPU use (percent of one core, from the threads' schedstat, in ns) of
#     the program and of the X server, and frames drawn per second, while
#     the hint blinks on a 3 x 3 board (at the window's first size, then at
#     640 x 400, 1100 x 700 and in full screen, under openbox), on the start
#     screen's marquee, and in the goal view, which only waits for a key.
# Runs the game through tests/window_probe (the window program with a log of
# its frame count). Not a test: it prints numbers, never fails on one.
#   usage: bench/window_figures.sh [BUILD_DIR] [SECONDS] [RUNS]
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tests/e2e/lib.bash" "${1:-$here/build}"
set +e
build=$BUILD_DIR
seconds=${2:-10}
runs=${3:-7}
cmake --build "$build" --target window_probe window_close window_first_frame zanquilo-window >/dev/null ||
  { echo "cannot build the window tools in $build"; exit 1; }
game_program="$build/tests/window_probe"

# CPU time in ns of every thread of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
frames_now() { awk 'NF == 2 { f = $2 } END { print f + 0 }' "$WORK/stats"; }

# measure LABEL: CPU and frame rate over $seconds from now.
measure() {
  local c0 x0 f0 t0 c1 x1 f1 t1
  c0=$(cpu_ns "$game_pid"); x0=$(cpu_ns "$xvfb_pid"); f0=$(frames_now); t0=$(date +%s%N)
  sleep "$seconds"
  c1=$(cpu_ns "$game_pid"); x1=$(cpu_ns "$xvfb_pid"); f1=$(frames_now); t1=$(date +%s%N)
  awk -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v f=$((f1 - f0)) -v ns=$((t1 - t0)) -v what="$1" \
    'BEGIN { printf "%-34s CPU %5.2f %% of one core (X server %5.2f %%), %5.1f frames/s\n",
             what, 100 * c / ns, 100 * x / ns, f / (ns / 1e9) }'
}

xvfb_start
# A window manager, for the full screen (Alt+Return).
if command -v openbox >/dev/null; then
  openbox --sm-disable >"$WORK/wm.log" 2>&1 &
  end_at_exit $!
  poll "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" 10
fi
echo "Xvfb $DISPLAY, 1600x1000x24; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); ${seconds} s per figure"

# Start to the first frame, from outside: the start screen's light blue frame.
times=()
for ((run = 1; run <= runs; run++)); do
  t=$(cd "$WORK" && env ZANQUILO_SEED=1 "$build/bench/window_first_frame" --colour 5555FF -- \
        "$build/zanquilo-window" NoSound 2>"$WORK/ff_err" | awk '/^first_frame_ms/ { print $2 }')
  if [[ -n "$t" ]]; then times+=("$t"); else echo "no first frame:"; cat "$WORK/ff_err"; fi
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END {
  if (NR) printf "start to first frame (%d runs):    min %.1f, median %.1f, max %.1f ms\n", NR, v[1], v[int((NR + 1) / 2)], v[NR] }'

game_start "$WORK/stats" NoSound
wait_until "the instructions question" eval 'has "$(cell_colours 80 27 10)" FFFFFF' >/dev/null
measure "start screen (marquee)"
key Return
wait_until "the level question" eval 'has "$(cell_colours 80 32 7)" FFFFFF' >/dev/null
key 1 u y
wait_until "the playfield" eval '[[ "$(cell_colours 40 2 24)" == 5555FF ]]' >/dev/null
sleep 1
measure "3 x 3 board, hint blinking"
# window_size W H: until the window is W x H (or its window manager's
# nearest); the picture redrawn.
window_size() {
  xdotool windowsize "$wid" "$1" "$2"
  poll '[[ "$(xwininfo -id "$wid" | awk "/Width:/ { w = \$2 } /Height:/ { h = \$2 } END { print w \" \" h }")" == "$1 $2" ]]' 5
  sleep 1
}
size_now() { xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w " x " h }'; }
for size in "640 400" "1100 700"; do
  window_size "${size% *}" "${size#* }"
  measure "  the same at $(size_now)"
done
key alt+Return
poll '[[ "$(xwininfo -id "$wid" | awk "/Width:/ { print \$2 }")" == 1600 ]]' 5
sleep 1
measure "  the same in full screen, $(size_now)"
key alt+Return
sleep 1
key F5
sleep 1
measure "goal view (F5), waiting for a key"
key Return
sleep 1
"$build/tests/window_close" "$wid"
game_wait_exit 5
