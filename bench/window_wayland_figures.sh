#!/usr/bin/env bash
# What the window costs on a Wayland desktop against X11, where the game
# mostly waits: the playfield of level 1 with its hint blinking, for
# SECONDS, the game's CPU and its display server's (weston nested on Xvfb,
# or the Xvfb itself), as a share of one core. Not a test: it prints the
# figures.
#   usage: bench/window_wayland_figures.sh [BUILD_DIR] [SECONDS]
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tests/e2e/lib.bash" "${1:-$here/build}"
set +e
seconds=${2:-20}
[[ -x "$BUILD_DIR/zanquilo-window" ]] || { echo "missing $BUILD_DIR/zanquilo-window"; exit 1; }
ticks=$(getconf CLK_TCK)

cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }  # user + system, in ticks
# measure NAME SERVER_PID: the game's and the server's share of one core
# over $seconds, once the playfield has had time to be drawn.
measure() {
  sleep 3
  local g0 s0 g1 s1
  g0=$(cpu "$game_pid") s0=$(cpu "$2")
  sleep "$seconds"
  g1=$(cpu "$game_pid") s1=$(cpu "$2")
  awk -v n="$1" -v g=$((g1 - g0)) -v s=$((s1 - s0)) -v t="$ticks" -v d="$seconds" \
    'BEGIN { printf "%-34s game %5.2f %%  display server %5.2f %%\n", n, 100 * g / t / d, 100 * s / t / d }'
}
# The keys from the start screen to the playfield, once the title has
# come in and the question is asked, paced for a busy machine.
to_playfield_keys() {
  local k
  sleep 6
  for k in Return 1 u y; do
    xdotool key "$@" "$k"
    sleep 1.5
  done
}

xvfb_start 1600x1000
weston_start 1 1200 800
(cd "$WORK" && exec env -u DISPLAY WAYLAND_DISPLAY=zq ZANQUILO_SEED=1 "$BUILD_DIR/zanquilo-window" NoSound) \
  >"$WORK/out" 2>"$WORK/err" &
game_pid=$!
end_at_exit "$game_pid"
to_playfield_keys
measure "Wayland (weston, 640 x 400)" "$weston_pid"
import -window "$wid" "$WORK/shot.png"
convert "$WORK/shot.png" -fill white +opaque '#5555FF' -format '%@' info: | grep -q '^640x400' ||
  echo "(the Wayland window was not on the playfield)"
kill "$game_pid"
game_wait_exit 10

kill "$weston_pid"
wait "$weston_pid" 2>/dev/null
game_start NoSound
to_playfield_keys --window "$wid"
measure "X11 (Xvfb, 640 x 400)" "$xvfb_pid"
shot && layout && field_shown || echo "(the X11 window was not on the playfield)"
kill "$game_pid"
game_wait_exit 10
