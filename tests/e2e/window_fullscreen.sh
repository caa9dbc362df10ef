#!/usr/bin/env bash
# Alt+Return under a window manager (openbox) in Xvfb: the window fills the
# screen, the picture as high as the screen and centred; Alt+Return again
# gives the window back at its size and place.
#   usage: window_fullscreen.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash" "$1"
set +e  # failures are counted by check; the script goes on
[[ -x "$BUILD_DIR/zanquilo-window" ]] || { echo "missing $BUILD_DIR/zanquilo-window"; exit 1; }
command -v openbox >/dev/null || { echo "missing tool: openbox (scripts/install-deps.sh --test)"; exit 1; }

xvfb_start 1920x1080
openbox --sm-disable >"$WORK/wm.log" 2>&1 &
end_at_exit $!
poll "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" "$WINDOW_TIMEOUT"
check "the window manager runs" eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

geometry() {  # the window's size and place on the screen
  local info
  info=$(xwininfo -id "$wid")
  echo "$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info") $(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info") $(awk '/Width:/ { print $2 }' <<<"$info") $(awk '/Height:/ { print $2 }' <<<"$info")"
}
wait_geometry() {  # wait_geometry TEST: until the geometry passes it
  poll 'read -r gx gy gw gh <<<"$(geometry)"; '"$1" "$WINDOW_TIMEOUT"
}
# The window manager has placed the window: its frame is reported.
placed() { xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }

game_start_managed NoSound
wait_until "the instructions question" question_shown
poll placed "$WINDOW_TIMEOUT"
check "the window manager placed the window" placed
read -r x0 y0 w0 h0 <<<"$(geometry)"
echo "window: $w0 x $h0 at $x0,$y0"
check "a window smaller than the screen" test "$w0" -lt 1920 -a "$h0" -lt 1080

key alt+Return
check "Alt+Return: the window fills the 1920 x 1080 screen" wait_geometry '[[ "$gx $gy $gw $gh" == "0 0 1920 1080" ]]'
# Drawn at the new size: the question where the full height puts it.
wait_until "the start screen in full screen" eval 'question_shown && [[ "$pic_w $pic_h" == "1728 1080" ]]'
# 1920 x 1080: the screen's shape at the full height is 1728 x 1080, at (96, 0).
check "as high as the screen and centred (${pic_w}x$pic_h at $left,$top)" test "$pic_w $pic_h $left $top" = "1728 1080 96 0"
check "the frame's corner where the scale puts it" has "$(cell_colours 80 1 1)" 5555FF
check "the margins black" test "$(convert "$WORK/shot.png" -crop 95x1080+0+0 +repage -format %c histogram:info:- |
  grep -o '#[0-9A-Fa-f]\{6\}' | sort -u | tr '\n' ' ')" = "#000000 "
check "and right of the screen" test "$(convert "$WORK/shot.png" -crop 95x1080+1825+0 +repage -format %c histogram:info:- |
  grep -o '#[0-9A-Fa-f]\{6\}' | sort -u | tr '\n' ' ')" = "#000000 "

key alt+Return
check "Alt+Return again: the window back at $w0 x $h0" wait_geometry '[[ "$gw $gh" == "$w0 $h0" ]]'
wait_until "the start screen in the window" eval 'question_shown && ((pic_w <= w0))'
check "the picture fills it again (${pic_w}x$pic_h at $left,$top)" test "$left" -ge 0 -a "$top" -ge 0 -a "$pic_w" -le "$w0"

"$BUILD_DIR/tests/window_close" "$wid"
game_wait_exit "$WINDOW_TIMEOUT"
check "the game ends with code 0 (got $game_status)" test "$game_status" = 0
exit $(( failures > 0 ))
