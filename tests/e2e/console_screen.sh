#!/usr/bin/env bash
# The terminal back end's screens in tmux: glyphs and colours of 80- and
# 40-column screens at their terminal columns (in the palette's colours),
# the cursor, an 8-colour terminal, the VGA's colours on a terminal that
# takes 24-bit colour, the fixed colours on a 256-colour one, a locale
# without UTF-8 (drawn through curses), a terminal too small and resized,
# and the farewell after the end.
source "$(dirname "$0")/lib.bash" "$1"

# PC colour n as curses (and tmux) number it: red and blue swapped, bright
# ones as colours 8-15.
CURSES=(0 4 2 6 1 5 3 7 8 12 10 14 9 13 11 15)
# PC colour n as the fixed colour (16-255) nearest the VGA's.
FIXED=(232 19 34 37 124 127 130 145 240 63 83 87 203 207 227 231)

CASE="80 columns"
start_probe screen80 tmux-256color ZANQUILO_COLOURS=16
wait_log ready
wait_pane "PROBE80"
expect_text $TOP $LEFT "PROBE80"
expect_cell $TOP $LEFT P 15 4
for i in $(seq 0 15); do
  letter=$(printf '%b' "\\x$(printf %x $((65 + i)))")
  expect_cell $((TOP + 1)) $((LEFT + i)) "$letter" "${CURSES[i]}" 0
done
for i in $(seq 0 7); do
  letter=$(printf '%b' "\\x$(printf %x $((97 + i)))")
  expect_cell $((TOP + 2)) $((LEFT + i)) "$letter" 15 "${CURSES[i]}"
done
expect_text $((TOP + 3)) $LEFT "┌─┬─┐ ╔═╗"
expect_cell $((TOP + 3)) $LEFT "┌" 7 0
# Full blocks are spaces on their colour's background: no seams.
for c in 9 10 11; do expect_cell $((TOP + 3)) $((LEFT + c)) " " - 1; done
expect_text $((TOP + 4)) $LEFT "Üé π ½"
expect_cell $((TOP + 4)) $LEFT "Ü" 11 0
expect_cell $((TOP + 24)) $((LEFT + 79)) Z 10 0  # the last cell, without scrolling
expect_text $((TOP + 23)) $LEFT "keys:"
[[ "$(pane_info '#{cursor_flag}')" == 1 ]] || fail "cursor hidden on the 80-column screen"
[[ "$(pane_info '#{cursor_x},#{cursor_y}')" == "$((LEFT + 9)),$((TOP + 19))" ]] ||
  fail "cursor at $(pane_info '#{cursor_x},#{cursor_y}'), want its cell (10, 20)"
[[ "$(pane_info '#{alternate_on}')" == 1 ]] || fail "the game is not on the alternate screen"
keys q
code=$(wait_code)
[[ "$code" == 0 ]] || fail "exit code $code after q"
pane | grep -qx "Thanks for playing Zanquilo." || fail "no farewell line on the normal screen"
[[ $(pane | grep -c .) == 1 ]] || fail "more than the farewell line left on the normal screen"
check_terminal_restored

CASE="40 columns"
start_probe screen40 tmux-256color ZANQUILO_COLOURS=16
wait_log ready
wait_pane "┌─────┬─────┐"
row() { echo $((TOP + $1 - 1)); }  # pane line of a screen row
col() { echo $((LEFT + 2 * ($1 - 1))); }  # left terminal column of a 40-column cell
expect_text "$(row 1)" "$(col 1)" "P R O B E  40"
expect_cell "$(row 1)" "$(col 1)" P 11 4
expect_text "$(row 9)" "$(col 16)" "┌─────┬─────┐"
expect_text "$(row 10)" "$(col 16)" "│   7 │  42 │"
expect_text "$(row 11)" "$(col 16)" "└─────┴─────┘"
expect_cell "$(row 9)" "$(col 16)" "┌" 15 4
expect_cell "$(row 9)" $(($(col 16) + 1)) "─" 15 4
expect_cell "$(row 9)" $(($(col 22) + 1)) " " - 4  # right of ┐: the cell's other half
# " 7" and "42" keep their units digit in the same terminal column.
expect_cell "$(row 10)" "$(col 18)" 7 11 4
expect_cell "$(row 10)" $(($(col 20) + 1)) 4 11 4
expect_cell "$(row 10)" "$(col 21)" 2 11 4
for c in $(seq 0 7); do expect_cell "$(row 13)" $(($(col 16) + c)) " " - 4; done
expect_text "$(row 15)" "$(col 16)" "╔═══╗"
expect_cell "$(row 15)" "$(col 16)" "╔" 11 0
expect_cell "$(row 20)" "$(col 40)" X 9 0
expect_cell "$(row 25)" "$(col 40)" " " - 2
expect_cell "$(row 25)" $(($(col 40) + 1)) " " - 2
[[ "$(pane_info '#{cursor_flag}')" == 0 ]] || fail "hidden cursor shows"

CASE="too small, then resized"
tm resize-window -t p -x 60 -y 20
wait_pane "Terminal too small"
keys a  # the program runs on
wait_log 97
pane | grep -qF "┌" && fail "the screen shows in a terminal too small for it"
tm resize-window -t p -x 120 -y 40
wait_pane "┌─────┬─────┐"
# Centred again: the 80 x 25 screen at (20, 7).
expect_text $((7 + 9)) $((20 + 30)) "│   7 │  42 │"
expect_cell $((7 + 9)) $((20 + 34)) 7 11 4
pane | grep -qF "Terminal too small" && fail "the message stays after the resize"
# A storm of resizes, some too small, then back to the first size.
for ((n = 0; n < 40; n++)); do
  if ((n % 2)); then tm resize-window -t p -x $((60 + n)) -y $((18 + n % 5)); else tm resize-window -t p -x $((90 + n)) -y $((26 + n % 9)); fi
  sleep 0.01
done
tm resize-window -t p -x 100 -y 30
wait_pane "┌─────┬─────┐"
poll "[[ \"\$(pane -S $(row 10) -E $(row 10) | cut -c$(($(col 16) + 1))-)\" == '│   7 │  42 │' ]]" 5 ||
  fail "not redrawn at the centre after the second resize"
expect_text "$(row 1)" "$(col 1)" "P R O B E  40"
expect_text "$(row 9)" "$(col 16)" "┌─────┬─────┐"
expect_text "$(row 11)" "$(col 16)" "└─────┴─────┘"
expect_cell "$(row 25)" "$(col 40)" " " - 2
[[ $(pane | grep -c .) == 7 ]] || fail "stray lines after the resizes"
keys q
code=$(wait_code)
[[ "$code" == 0 ]] || fail "exit code $code"
check_terminal_restored

CASE="resized during an animation"
start_probe animate tmux-256color ZANQUILO_COLOURS=16
wait_log ready
wait_pane "┌─────┬─────┐"
tm resize-window -t p -x 120 -y 40
poll "[[ \"\$(pane -S 16 -E 16 | cut -c51-)\" == '│   7 │  42 │' ]]" 5 ||
  fail "not redrawn at the new centre while the program only pauses"
kill -TERM "$(sed -n 's/^pid //p' "$PROBE_LOG")"
[[ "$(wait_code)" == 143 ]] || fail "exit code after SIGTERM"
check_terminal_restored

CASE="8 colours"
start_probe screen80 xterm
wait_log ready
wait_pane "PROBE80"
# Bright foregrounds are bold on the dark colour; dark ones are not bold.
expect_cell $((TOP + 1)) $((LEFT + 0)) A 0 0 0
expect_cell $((TOP + 1)) $((LEFT + 8)) I 0 0 1
expect_cell $((TOP + 1)) $((LEFT + 9)) J 4 0 1
expect_cell $((TOP + 1)) $((LEFT + 14)) O 3 0 1
expect_cell $((TOP + 1)) $((LEFT + 6)) G 3 0 0
expect_cell $TOP $LEFT P 7 4 1
keys q
[[ "$(wait_code)" == 0 ]] || fail "exit code after q"
check_terminal_restored

# The VGA's 16 colours, 0xRRGGBB as tmux reports them.
VGA=("#000000" "#0000AA" "#00AA00" "#00AAAA" "#AA0000" "#AA00AA" "#AA5500" "#AAAAAA"
  "#555555" "#5555FF" "#55FF55" "#55FFFF" "#FF5555" "#FF55FF" "#FFFF55" "#FFFFFF")
for settings in "COLORTERM=truecolor" "COLORTERM=24bit" "ZANQUILO_COLOURS=vga" \
  "COLORTERM=truecolor ZANQUILO_COLOURS=16" "COLORTERM=" "COLORTERM=truecolor ZANQUILO_COLOURS=256"; do
  CASE="colours with $settings"
  # shellcheck disable=SC2086 # the settings are NAME=VALUE words
  start_probe screen80 tmux-256color $settings
  wait_log ready
  wait_pane "PROBE80"
  for i in $(seq 0 15); do
    letter=$(printf '%b' "\\x$(printf %x $((65 + i)))")
    want=${VGA[i]}
    [[ "$settings" == *ZANQUILO_COLOURS=16 ]] && want=${CURSES[i]}
    [[ "$settings" == COLORTERM= || "$settings" == *ZANQUILO_COLOURS=256 ]] && want=${FIXED[i]}
    expect_cell $((TOP + 1)) $((LEFT + i)) "$letter" "$want" -
  done
  for i in $(seq 0 7); do
    letter=$(printf '%b' "\\x$(printf %x $((97 + i)))")
    want=${VGA[i]}
    [[ "$settings" == *ZANQUILO_COLOURS=16 ]] && want=${CURSES[i]}
    [[ "$settings" == COLORTERM= || "$settings" == *ZANQUILO_COLOURS=256 ]] && want=${FIXED[i]}
    expect_cell $((TOP + 2)) $((LEFT + i)) "$letter" - "$want"
  done
  keys q
  [[ "$(wait_code)" == 0 ]] || fail "exit code after q"
  check_terminal_restored
done

CASE="no UTF-8: curses and its line-drawing set, in the fixed colours"
start_probe screen40
tm kill-server
# The same probe in the C locale.
start_pane "env LC_ALL=C TERM=tmux-256color COLORTERM= ZQ_PROBE_LOG=$WORK/probe.c.log $PROBE screen40"
PROBE_LOG="$WORK/probe.c.log"
wait_log ready
# tmux's capture shows the line-drawing set by its letters: l q w k x m v j.
wait_pane "lqqqqqwqqqqqk"
expect_text "$(row 10)" "$(col 16)" "x   7 x  42 x"
expect_cell "$(row 10)" "$(col 18)" 7 "${FIXED[14]}" "${FIXED[1]}"
expect_cell "$(row 13)" "$(col 16)" " " - "${FIXED[1]}"  # full blocks as blanks on their colour
keys a
wait_log 97
keys q
[[ "$(wait_code)" == 0 ]] || fail "exit code after q"
pane | grep -qx "Thanks for playing Zanquilo." || fail "no farewell line on the normal screen"
check_terminal_restored

echo "console_screen: ok"
