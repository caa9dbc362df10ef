#!/usr/bin/env bash
# The window on a Wayland desktop: weston nested on Xvfb (its X11 back end,
# drawn with pixman), the game on SDL's Wayland driver. Keys and clicks go
# to the Xvfb that weston reads, as a user's would reach weston; the shots
# are of weston's own window. At scale 1 with no X display for the game:
# the start, a game's keys and a click, a resize, full screen and back, and
# every way out; at weston's scale 2, asked for with SDL_VIDEODRIVER beside
# an X display: the picture at the desktop's pixels, sharp, and a click.
#   usage: window_wayland.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash" "$1"
set +e  # failures are counted by check; the script goes on
[[ -x "$BUILD_DIR/zanquilo-window" ]] || { echo "missing $BUILD_DIR/zanquilo-window"; exit 1; }
command -v weston >/dev/null || { echo "missing tool: weston (scripts/install-deps.sh --test)"; exit 77; }

BLUE=0000AA LIGHT_BLUE=5555FF WHITE=FFFFFF YELLOW=FFFF55
# In the sanitizer build: libdecor's frame plugin and SDL's Wayland driver
# keep memory to the process's end, and once the plugin is unloaded its
# stacks name nothing a suppression could; the leak check stays on for
# the X11 scripts, which share the rest of the code.
if [[ "${ASAN_OPTIONS:-}" == *detect_leaks=1* ]]; then
  export ASAN_OPTIONS=${ASAN_OPTIONS//detect_leaks=1/detect_leaks=0}
  echo "note: leak checks off on Wayland (the libraries' own, at exit)"
fi
xvfb_start 1600x1000

# The picture is found by the start screen's bottom row, blue from edge to
# edge: its width, its left edge and the picture's bottom. Sets what lib's
# cell_box reads (left, top, pic_w, pic_h, scale) in weston's window.
locate() {
  local box
  box=$(convert "$WORK/shot.png" -fill white +opaque "#$BLUE" -format '%@' info: 2>/dev/null)
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  pic_w=${BASH_REMATCH[1]}
  ((pic_w >= 640)) || return 1
  pic_h=$(((pic_w * 400 + 320) / 640))
  left=${BASH_REMATCH[3]}
  top=$((BASH_REMATCH[4] + BASH_REMATCH[2] - pic_h))
  scale=$((pic_w / 640))
}
# The picture as full screen places it in weston's whole output.
place_full() {
  if ((out_w * 400 <= out_h * 640)); then
    pic_w=$out_w pic_h=$(((out_w * 400 + 320) / 640))
  else
    pic_h=$out_h pic_w=$(((out_h * 640 + 200) / 400))
  fi
  left=$(((out_w - pic_w) / 2)) top=$(((out_h - pic_h) / 2)) scale=$((pic_w / 640))
}
# lib's waits call layout after each shot; here the place is found once
# per screen (locate, place_full), so layout keeps it.
layout() { :; }

key() { xdotool key --clearmodifiers "$@"; }

# wl_start ENV...: the window program with the settings ENV, until its
# start screen is found in weston's output.
wl_start() {
  (cd "$WORK" && exec env "$@" ZANQUILO_SEED=1 "$BUILD_DIR/zanquilo-window" NoSound) \
    >"$WORK/out" 2>"$WORK/err" &
  game_pid=$!
  end_at_exit "$game_pid"
  _located() { ! kill -0 "$game_pid" 2>/dev/null || { shot && locate && question_shown; }; }
  poll _located "$WINDOW_TIMEOUT" && kill -0 "$game_pid" 2>/dev/null
}

# The 3 x 3 board's cell (row, column) is clicked at its middle.
click_cell() {
  xdotool mousemove $((left + ((17 + 3 * ($2 - 1)) * 16 + 8) * pic_w / 640)) \
    $((top + ((10 + 2 * ($1 - 1) - 1) * 16 + 8) * pic_h / 400))
  sleep 0.2
  xdotool click 1
  sleep 0.2
  park_pointer
}
blank_at() { window_blank; [[ "$blank" == "$1 $2" ]]; }

CASE="scale 1, no X display"
weston_start 1 1200 800
if ! wl_start -u DISPLAY WAYLAND_DISPLAY=zq; then
  fail "no start screen in weston: $(cat "$WORK/err")"
fi
check "the game's window is not on the X display" \
  test -z "$(xdotool search --pid "$game_pid" 2>/dev/null)"
echo "picture: ${pic_w}x$pic_h at $left,$top"
check "the picture at its own size, 640 x 400" test "$pic_w $pic_h" = "640 400"
check "the frame light blue" has "$(cell_colours 80 1 1)" "$LIGHT_BLUE"
window_to_playfield 1
shot
window_blank
check "one blank cell" test -n "$blank"
read -r br bc <<<"$blank"
if ((br < 3)); then
  key Up
  check "Up moved the number below the blank" wait_until "the blank a row lower" blank_at $((br + 1)) "$bc"
  br=$((br + 1))
else
  key Down
  check "Down moved the number above the blank" wait_until "the blank a row higher" blank_at $((br - 1)) "$bc"
  br=$((br - 1))
fi
if ((bc < 3)); then nc=$((bc + 1)); else nc=$((bc - 1)); fi
click_cell "$br" "$nc"
check "a click beside the blank moved that number" wait_until "the clicked number moved" blank_at "$br" "$nc"

key alt+Return
place_full
check "Alt+Return: the playfield fills the desktop (${pic_w}x$pic_h at $left,$top)" \
  wait_until "the playfield in full screen" field_shown
key alt+Return
sleep 0.5
key Escape
key y
game_wait_exit "$WINDOW_TIMEOUT"
check "Esc and y end the game with code 0 (got $game_status)" test "$game_status" = 0
check "the farewell on standard output" grep -q "Thanks for playing" "$WORK/out"
check "nothing on standard error: $(head -c 300 "$WORK/err")" test ! -s "$WORK/err"

CASE="resize"
wl_start -u DISPLAY WAYLAND_DISPLAY=zq || fail "no start screen: $(cat "$WORK/err")"
before="$pic_w $left $top"
# The frame's maximize button, beside its close button on the title bar
# above the picture.
frame_button() {
  xdotool mousemove $((left + pic_w - 17 - 32 * $1)) $((top - 17))
  sleep 0.2
  xdotool click 1
  sleep 0.2
  park_pointer
}
frame_button 1
check "a larger window draws a larger picture (was $before)" \
  poll 'shot && locate && ((pic_w > 800)) && question_shown' "$WINDOW_TIMEOUT"
echo "picture: ${pic_w}x$pic_h at $left,$top"
kill -TERM "$game_pid"
game_wait_exit "$WINDOW_TIMEOUT"
check "SIGTERM ends it with 143 (got $game_status)" test "$game_status" = 143

# Every other way out, from the start screen.
for way in close HUP ctrl+c; do
  CASE="way out: $way"
  wl_start -u DISPLAY WAYLAND_DISPLAY=zq || { check "start screen for $way" false; continue; }
  case $way in
    close)
      # The frame's close button, the rightmost of its title bar.
      frame_button 0
      want=0 ;;
    HUP) kill -HUP "$game_pid"; want=129 ;;
    ctrl+c) key ctrl+c; want=255 ;;
  esac
  game_wait_exit "$WINDOW_TIMEOUT"
  check "$way ends it with $want (got $game_status)" test "$game_status" = "$want"
done

CASE="scale 2, Wayland asked for beside X"
weston_start 2 800 500
if ! wl_start SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=zq; then
  fail "no start screen at scale 2: $(cat "$WORK/err")"
fi
check "the game's window is not on the X display" \
  test -z "$(xdotool search --pid "$game_pid" 2>/dev/null)"
echo "picture: ${pic_w}x$pic_h at $left,$top"
check "the picture in the desktop's pixels, 1280 x 800" test "$pic_w $pic_h" = "1280 800"
# Drawn at the desktop's pixels, the glyphs hold only their own colours;
# a picture drawn at the window's units and scaled by weston would blend.
check "the question's glyphs sharp: $(cell_colours 80 27 10 20)" \
  test "$(cell_colours 80 27 10 20)" = "000000 $WHITE"
key Return
check "Return answers the question" wait_until "the level question" level_shown
key 1
chosen_level_shown() { has "$(cell_colours 80 27 9)" "$YELLOW"; }
check "the level typed" wait_until "the chosen level" chosen_level_shown
key u
chosen_goal_shown() { has "$(cell_colours 80 22 13)" "$YELLOW"; }
wait_until "the chosen goal" chosen_goal_shown
key y
wait_until "the playfield" field_shown
window_blank
read -r br bc <<<"$blank"
if ((br < 3)); then nr=$((br + 1)); else nr=$((br - 1)); fi
# The pointer comes in the window's units, half the picture's pixels here.
click_cell "$nr" "$bc"
check "a click beside the blank at scale 2 moved that number" \
  wait_until "the clicked number moved" blank_at "$nr" "$bc"
kill -TERM "$game_pid"
game_wait_exit "$WINDOW_TIMEOUT"
check "SIGTERM ends it with 143 (got $game_status)" test "$game_status" = 143
exit $((failures > 0))
