#!/usr/bin/env bash
# The mouse in the real zanquilo-window under Xvfb, with xdotool: a left
# click on a number beside the blank moves it, a click two cells along the
# blank's row or column slides both numbers, a right click does nothing.
#   usage: window_mouse.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash" "$1"
set +e  # failures are counted by check; the script goes on
[[ -x "$BUILD_DIR/zanquilo-window" ]] || { echo "missing $BUILD_DIR/zanquilo-window"; exit 1; }

# (YELLOW is read in the conditions handed to wait_until.)
# shellcheck disable=SC2034
LIGHT_BLUE=5555FF BLUE=0000AA WHITE=FFFFFF YELLOW=FFFF55

xvfb_start
game_start NoSound
wait_until "the instructions question" eval 'has "$(cell_colours 80 27 10)" "$WHITE"'
# A click on the start screen is nothing, and not a key either: the
# question still waits for its answer.
xdotool mousemove --window "$wid" $((left + 40 * 8 * scale)) $((top + 12 * 16 * scale)) click 1
sleep 0.3
key Return
wait_until "the level question" eval 'has "$(cell_colours 80 32 7)" "$WHITE"'
key 1
wait_until "the chosen level" eval 'has "$(cell_colours 80 27 9)" "$YELLOW"'
key u
wait_until "the chosen goal" eval 'has "$(cell_colours 80 22 13)" "$YELLOW"'
key y

# The 3 x 3 board: numbers at columns 17, 20, 23 and rows 10, 12, 14.
playfield_shown() {
  [[ "$(cell_colours 40 2 24)" == "$LIGHT_BLUE" ]] && has "$(cell_colours 40 16 9)" "$WHITE" "$BLUE"
}
wait_until "the playfield" playfield_shown
sleep 0.5
# The board row and column whose number cell is all blue. The hint blinks
# through the colours, blue among them for a moment: new shots until
# exactly one cell is, for at most a second.
one_blank() {
  local r c found=()
  for r in 1 2 3; do
    for c in 1 2 3; do
      [[ "$(cell_colours 40 $((17 + 3 * (c - 1))) $((10 + 2 * (r - 1))) 2)" == "$BLUE" ]] && found+=("$r $c")
    done
  done
  ((${#found[@]} == 1)) && blank=${found[0]}
}
find_blank() {
  blank=
  one_blank || poll "shot && one_blank" 1
}
blank_at() { find_blank; [[ "$blank" == "$1 $2" ]]; }
# press BUTTON ROW COLUMN: on the units digit of that board cell's number.
press() {
  local x=$((left + (17 + 3 * ($3 - 1)) * 16 * scale + 8 * scale))
  local y=$((top + (10 + 2 * ($2 - 1) - 1) * 16 * scale + 8 * scale))
  xdotool mousemove --window "$wid" "$x" "$y" click "$1"
}

shot
layout
find_blank
check "one blank cell" test -n "$blank"
read -r br bc <<<"$blank"
echo "blank at row $br, column $bc"

# Beside the blank, not into the middle (from there no slide is possible).
next=
for n in "$br $((bc + 1))" "$br $((bc - 1))" "$((br + 1)) $bc" "$((br - 1)) $bc"; do
  read -r nr nc <<<"$n"
  ((nr >= 1 && nr <= 3 && nc >= 1 && nc <= 3)) && [[ "$n" != "2 2" ]] && { next=$n; break; }
done
read -r nr nc <<<"$next"
press 1 "$nr" "$nc"
wait_until "the number beside the blank to move into it" blank_at "$nr" "$nc" &&
  echo "ok: a click beside the blank moved that number"
br=$nr bc=$nc

# A right click beside the blank does nothing.
if ((br < 3)); then nr=$((br + 1)); else nr=$((br - 1)); fi
press 3 "$nr" "$bc"
sleep 1
shot
check "a right click moves nothing" blank_at "$br" "$bc"

# Two along the blank's row or column: both numbers slide.
if ((bc != 2)); then tr=$br tc=$((4 - bc)); else tr=$((4 - br)) tc=$bc; fi
press 1 "$tr" "$tc"
wait_until "a slide of two to bring the blank to $tr, $tc" blank_at "$tr" "$tc" &&
  echo "ok: a click two along slid both numbers"

key Escape
wait_until "the quit question" eval 'has "$(cell_colours 40 10 1 20)" "$YELLOW" "$BLUE"'
key y
game_wait_exit "$WINDOW_TIMEOUT"
check "the game ends with exit code 0 (got $game_status)" test "$game_status" = 0
check "nothing on standard error" test ! -s "$WORK/err"
exit $((failures > 0))
