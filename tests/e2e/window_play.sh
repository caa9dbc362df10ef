#!/usr/bin/env bash
# The real zanquilo-window under Xvfb: keys through the start screen to a
# 3 x 3 board, colours checked on screenshots, moves by arrow and keypad,
# resizing, quitting with the farewell on standard output.
#   usage: window_play.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash" "$1"
set +e  # failures are counted by check; the script goes on
[[ -x "$BUILD_DIR/zanquilo-window" ]] || { echo "missing $BUILD_DIR/zanquilo-window"; exit 1; }

LIGHT_BLUE=5555FF BLUE=0000AA YELLOW=FFFF55 WHITE=FFFFFF BLACK=000000

xvfb_start
game_start NoSound

# The window's own icon (the task bar's, the window switcher's) is the
# installed 32 x 32 one, pixel for pixel: _NET_WM_ICON is its width, height
# and 0xAARRGGBB pixels.
# The program sets it once its window is up: a busy machine may show the
# window first, so the property is waited for.
poll "xprop -id $wid -notype 32c _NET_WM_ICON 2>/dev/null | grep -q =" "$WINDOW_TIMEOUT" || true
icon_shown=$(xprop -id "$wid" -notype 32c _NET_WM_ICON 2>/dev/null | sed 's/^[^=]*= //; s/ //g')
icon_file=$(convert "$BUILD_DIR/share/icons/zanquilo-32.png" -depth 8 rgb:- | od -An -v -tu1 |
  awk '{ for (i = 1; i <= NF; i++) v[n++] = $i }
       END { printf "32,32"; for (i = 0; i < n; i += 3) printf ",%u", 4278190080 + v[i] * 65536 + v[i + 1] * 256 + v[i + 2] }')
check "the window's icon is the installed 32 x 32 icon" test "$icon_shown" == "$icon_file"

# The start screen, 80 columns: the light blue double frame, the version bar.
wait_until "the instructions question" question_shown
check "frame corner ╔ light blue on black" has "$(cell_colours 80 1 1)" "$LIGHT_BLUE" "$BLACK"
check "frame edge ║ light blue" has "$(cell_colours 80 80 12)" "$LIGHT_BLUE" "$BLACK"
check "frame bottom ═ light blue" has "$(cell_colours 80 40 24)" "$LIGHT_BLUE" "$BLACK"
check "version bar white on blue" has "$(cell_colours 80 2 25 10)" "$WHITE" "$BLUE"
check "inside the frame black" test "$(cell_colours 80 10 20 20)" = "$BLACK"
check "the screen fills the window" test "$scale" -ge 1 -a "$left" -ge 0 -a "$top" -ge 0

key Return
wait_until "the level question" level_shown
key 1
wait_until "the chosen level" eval 'has "$(cell_colours 80 27 9)" "$YELLOW"'
key u
wait_until "the chosen goal" eval 'has "$(cell_colours 80 22 13)" "$YELLOW"'
key y

# The 3 x 3 playfield, 40 columns: number cells at columns 17, 20, 23 and
# rows 10, 12, 14; the frame from (16, 9) to (25, 15); the shadow beyond.
playfield_shown() {
  [[ "$(cell_colours 40 2 24)" == "$LIGHT_BLUE" && "$(cell_colours 40 39 3)" == "$LIGHT_BLUE" ]] &&
    has "$(cell_colours 40 16 9)" "$WHITE" "$BLUE" && has "$(cell_colours 40 23 14 2)" "$BLUE"
}
wait_until "the playfield" playfield_shown
sleep 0.5
shot
check "field light blue" test "$(cell_colours 40 5 20 10)" = "$LIGHT_BLUE"
check "frame white on the blue board" has "$(cell_colours 40 16 9 10)" "$WHITE" "$BLUE"
check "shadow black" test "$(cell_colours 40 26 12)" = "$BLACK"

# Where the blank is (a number cell all blue), and how many numbers are
# yellow (the hint may be blinking one of them in another colour).
find_board() {
  blank=
  yellow=0
  local r c colours
  for r in 1 2 3; do
    for c in 1 2 3; do
      colours=$(cell_colours 40 $((17 + 3 * (c - 1))) $((10 + 2 * (r - 1))) 2)
      if [[ "$colours" == "$BLUE" ]]; then
        blank="$r $c"
      elif has "$colours" "$YELLOW" "$BLUE"; then
        yellow=$((yellow + 1))
      fi
    done
  done
}
find_board
check "one blank cell" test -n "$blank"
check "the numbers yellow on blue ($yellow of 8, one may blink)" test "$yellow" -ge 7
read -r blank_row blank_col <<<"$blank"

# An arrow moves the number next to the blank into it; the keypad (Num
# Lock off) does the same with its arrows.
if (( blank_row < 3 )); then first=Up back=KP_Down moved=$((blank_row + 1)); else first=Down back=KP_Up moved=$((blank_row - 1)); fi
key "$first"
blank_at() { find_board; [[ "$blank" == "$1 $2" ]]; }
wait_until "the blank to move after $first" blank_at "$moved" "$blank_col" && echo "ok: $first moved the blank"
key "$back"
wait_until "the blank to move back after $back" blank_at "$blank_row" "$blank_col" && echo "ok: $back moved it back"

# Hidden and shown again (as minimised and restored), the window has lost
# its contents; the whole screen must come back, not only the cells that
# change next (the blinking hint).
xdotool windowunmap --sync "$wid"
sleep 0.3
xdotool windowmap --sync "$wid"
restored() {
  [[ "$(cell_colours 40 5 20 10)" == "$LIGHT_BLUE" ]] && [[ "$(cell_colours 40 26 12)" == "$BLACK" ]] &&
    has "$(cell_colours 40 16 9 10)" "$WHITE" "$BLUE"
}
wait_until "the whole playfield after the window was shown again" restored &&
  echo "ok: the playfield drawn again after the window was hidden and shown"

# Resizing keeps the 16:10 shape, as wide as the window, centred.
xdotool windowmove "$wid" 0 0 windowsize "$wid" 1000 1000
above() { convert "$WORK/shot.png" -crop 1000x180+0+0 +repage -format %c histogram:info:- | grep -o '#[0-9A-F]\{6\}' | tr '\n' ' '; }
resized() {
  [[ "$win_w" == 1000 && "$win_h" == 1000 ]] && [[ "$(above)" == "#000000 " ]] &&
    has "$(cell_colours 40 16 9 10)" "$WHITE" "$BLUE" && [[ "$(cell_colours 40 2 24)" == "$LIGHT_BLUE" ]]
}
# A shot may catch the whole frame on its way (its bands in turn): new shots
# until all of it is there.
wait_until "the window redrawn at its new size" resized &&
  echo "ok: black above and below, the board and the field drawn"
check "1000 x 625 in 1000 x 1000, centred" test "$pic_w $pic_h $left $top" = "1000 625 0 187"

# Esc asks on the title row; Y ends the game with the farewell printed.
key Escape
wait_until "the quit question, yellow on blue" eval 'has "$(cell_colours 40 10 1 20)" "$YELLOW" "$BLUE"'
key y
game_wait_exit "$WINDOW_TIMEOUT"
check "the game ends with exit code 0 (got $game_status)" test "$game_status" = 0
check "the farewell is on standard output" grep -q '[[:alpha:]]' "$WORK/out"
echo "standard output: $(tr '\n' '|' <"$WORK/out")"
check "nothing on standard error" test ! -s "$WORK/err"
exit $(( failures > 0 ))
