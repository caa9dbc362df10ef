#!/usr/bin/env bash
# The ways out of zanquilo-window under Xvfb: closing the window (as a window
# manager asks it, WM_DELETE_WINDOW) ends it at once with exit code 0 and no
# farewell; another program destroying the window, killing its connection
# or the X server ending gives 1 and one line; Ctrl-C in the window is the
# PC's Ctrl-Break (exit code 255), as SIGINT is; SIGTERM and SIGHUP end it
# with 143 and 129; without a display it says so on one line and fails.
#   usage: window_exit.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash" "$1"
set +e  # failures are counted by check; the script goes on
closer="$BUILD_DIR/tests/window_close"
[[ -x "$BUILD_DIR/zanquilo-window" && -x "$closer" ]] || { echo "missing programs in $BUILD_DIR"; exit 1; }

xvfb_start

# The start screen's marquee and the goal view go on until a key: a game
# that ends there has answered the way out itself, however busy the machine
# (the limits below are generous; how long it took is shown, not judged).

# Closed while the title marquee runs at the start screen.
game_start NoSound
wait_until "the instructions question" question_shown
start=$(date +%s%N)
"$closer" "$wid"
game_wait_exit "$WINDOW_TIMEOUT"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
check "closing at the start screen ends with code 0 (got $game_status, $elapsed ms)" test "$game_status" = 0
check "no farewell for a closed window" test ! -s "$WORK/out"
check "nothing on standard error" test ! -s "$WORK/err"

# Closed while the hint blinks on the playfield.
game_start NoSound
window_to_playfield
"$closer" "$wid"
game_wait_exit "$WINDOW_TIMEOUT"
check "closing during play ends with code 0 (got $game_status)" test "$game_status" = 0
[[ "$game_status" == 0 ]] || cat "$WORK/err"

# Another program destroys the window, or kills the game's connection to
# the display (xkill): the game ends with 1 and says so on one line, never
# with Xlib's dump of the error.
for how in destroy kill; do
  game_start NoSound
  window_to_playfield  # the hint blinks: the game draws
  "$closer" "--$how" "$wid"
  game_wait_exit "$WINDOW_TIMEOUT"
  check "the window ${how}ed by another program: code 1 (got $game_status)" test "$game_status" = 1
  check "  one line on standard error: $(head -c 300 "$WORK/err")" \
    test "$(wc -l <"$WORK/err")" = 1 -a -z "$(grep -i 'X Error\|request' "$WORK/err")"
  check "  which names the program" grep -q '^zanquilo-window: ' "$WORK/err"
done

# The X server goes away under the game.
game_start NoSound
window_to_playfield
kill "$xvfb_pid"
game_wait_exit "$WINDOW_TIMEOUT"
check "the X server gone: code 1 (got $game_status)" test "$game_status" = 1
check "  one line on standard error: $(head -c 300 "$WORK/err")" \
  test "$(wc -l <"$WORK/err")" = 1 -a -z "$(grep -i 'X Error\|request' "$WORK/err")"
xvfb_start

# Ctrl-C in the window.
game_start NoSound
wait_until "the instructions question" question_shown
# The program is gone before xdotool sends the key releases; it may complain.
key ctrl+c 2>/dev/null
game_wait_exit "$WINDOW_TIMEOUT"
# The releases that did not reach it: the X server (which does not reset)
# would hold Ctrl down for the next window.
xdotool keyup ctrl c 2>/dev/null || true
check "Ctrl-C ends with code 255 (got $game_status)" test "$game_status" = 255

# Signals, as the terminal program answers them: SIGINT is the Ctrl-Break
# (255), SIGTERM and SIGHUP end it with 128 + the signal; each ends it at
# once, whether the game sleeps (the start screen's marquee), polls (the
# hint blinking) or only waits for a key (the goal view).
for case in "INT 255 start" "TERM 143 start" "HUP 129 start" "INT 255 play" "TERM 143 play" \
            "HUP 129 goal" "TERM 143 goal"; do
  read -r signal code phase <<<"$case"
  game_start NoSound
  wait_until "the instructions question" question_shown
  if [[ $phase != start ]]; then
    window_to_playfield
    # The board drawn: the wipe is over (a Ctrl-Break waits for it).
    wait_until "the board" eval 'has "$(cell_colours 40 17 10 8)" FFFF55'
  fi
  if [[ $phase == goal ]]; then
    # The goal view: the numbers light cyan, none yellow, until a key.
    key F5
    wait_until "the goal view" eval 'c=$(cell_colours 40 17 10 8); has "$c" 55FFFF && ! has "$c" FFFF55'
  fi
  start=$(date +%s%N)
  kill -"$signal" "$game_pid"
  game_wait_exit "$WINDOW_TIMEOUT"
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  check "SIG$signal in the $phase phase ends with code $code (got $game_status, $elapsed ms)" \
    test "$game_status" = "$code"
  check "  and says nothing on standard error or output" test ! -s "$WORK/err" -a ! -s "$WORK/out"
done

# No display at all.
timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY "$BUILD_DIR/zanquilo-window" >"$WORK/out" 2>"$WORK/err"
status=$?
check "without a display the exit code is not 0 (got $status)" test "$status" -ne 0
check "one line on standard error: $(head -c 200 "$WORK/err")" test "$(wc -l <"$WORK/err")" = 1
check "it names the program" grep -q '^zanquilo-window: ' "$WORK/err"
check "nothing on standard output" test ! -s "$WORK/out"
exit $(( failures > 0 ))
