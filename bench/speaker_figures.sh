#!/usr/bin/env bash
# Figures for the speaker:
#   - how long OpenSpeaker() takes with the default driver (silent when the
#     machine has no audio) and with SDL's disk driver,
#   - how exactly tone lengths come out through the disk driver, over a few
#     runs of the probe's sequence (300 ms, 300 ms with a change of
#     frequency inside, 5 ms);
#   - how long after its stamp a tone reaches the device (the speaker's own
#     account: the buffer that holds its first frame), on the dummy driver;
#   - the terminal program's CPU while the hint blinks with an audio device
#     (SDL's dummy driver, whose thread runs as a card's would), after the
#     set-up wipe's tones, from /proc/PID/stat and the threads' schedstat.
# Not a test: it prints numbers, never fails on one.
#   usage: bench/speaker_figures.sh [BUILD_DIR] [RUNS] [SECONDS]
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-5}
seconds=${3:-20}
source "$here/tests/e2e/lib.bash" "$build"
set +e
work=$WORK
probe="$build/tests/speaker_probe"
[[ -x "$probe" ]] || { echo "missing $probe (build the tests)"; exit 1; }

echo "default driver:  $("$probe" open)"
echo "disk driver:     $(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/open.raw" "$probe" open)"
for ((run = 1; run <= runs; run++)); do
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" "$probe" play >/dev/null
  "$probe" analyze "$work/out.raw" 48000
done | awk '
  $1 == "tone" { n = (n % 3) + 1; want = (n == 3) ? 5 : 300; err = $3 - want;
                 if (err < 0) err = -err; sum[n] += err; if (err > worst[n]) worst[n] = err; count[n]++ }
  END { names[1] = "300 ms tone"; names[2] = "300 ms, frequency change"; names[3] = "5 ms tone";
        for (i = 1; i <= 3; i++)
          printf "%-26s mean error %.3f ms, worst %.3f ms over %d runs\n", names[i], sum[i] / count[i], worst[i], count[i] }'

echo "tone reaches the device (dummy driver, $runs runs):"
SDL_AUDIODRIVER=dummy "$probe" latency "$runs" >"$work/latency.txt"
awk '/^first/ { print "  first tone of the run (libraries loaded, device opened): " $2 " ms" }' "$work/latency.txt"
range() { sort -n | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%s to %s ms", a, b }'; }
echo "  while the device is open: $(awk '/^while/ { print $3 }' "$work/latency.txt" | range)"
echo "  after 1.5 s of silence (device closed, opened again): $(awk '/^while/ { print $(NF - 1) }' "$work/latency.txt" | range)"

# cpu LABEL ENV ARGS: the game on a 3 x 3 board while the hint blinks.
cpu() {
  local label=$1 env=$2
  shift 2
  start_pane "env $env ZANQUILO_SEED=3 $GAME $*"
  to_playfield 1
  sleep 2  # the wipe's tones are over, and a second of silence after them
  local pid
  pid=$(pane_program_pid zanquilo)
  local hz c0 c1 n0 n1 s0 s1
  hz=$(getconf CLK_TCK)
  c0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat"); n0=$(cat /proc/"$pid"/task/*/schedstat | awk '{ s += $1 } END { print s }'); s0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat"); n1=$(cat /proc/"$pid"/task/*/schedstat | awk '{ s += $1 } END { print s }'); s1=$(date +%s.%N)
  local threads
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
  quit_game
  awk -v c=$((c1 - c0)) -v n=$((n1 - n0)) -v hz="$hz" -v s0="$s0" -v s1="$s1" -v what="$label" -v t="$threads" \
    'BEGIN { w = s1 - s0; printf "%-44s %5.2f %% of one core (stat), %5.2f %% (schedstat), %d threads, %.0f s\n", what, 100 * c / hz / w, 100 * n / 1e9 / w, t, w }'
}
cpu "hint blinking, sound on, dummy device:" "SDL_AUDIODRIVER=dummy"
cpu "hint blinking, NoSound:" "SDL_AUDIODRIVER=dummy" NoSound
