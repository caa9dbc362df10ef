#!/usr/bin/env bash
# The mouse through the terminal back end in tmux. While the program runs it
# asks for mouse reports (SGR where the terminal offers it); a left press on
# the screen, in the encoding the pane was asked for, reaches a console that
# takes clicks as a click on its text cell; other buttons, releases, motion,
# the wheel and presses off the screen give nothing, and no report reads as
# keys. The game, sent reports in the encoding it asked for: in its dialog
# they change nothing; on its playfield a left press on a number beside the
# blank moves it, one further along the blank's row or column slides the
# run, and presses off those numbers and every other report move nothing.
# After the end the reports are off again (as after every way out, see
# check_terminal_restored).
source "$(dirname "$0")/lib.bash" "$1"

# The terminal column and row (1-based) of the left half of a 40-column
# cell, the screen centred in the 100 x 30 pane.
term_x() { echo $((LEFT + 2 * ($1 - 1) + 1)); }
term_y() { echo $((TOP + $1)); }
sgr() { printf '\e[<%d;%d;%d%s' "$1" "$2" "$3" "$4"; }
x10() { printf '\e[M%b%b%b' "\\x$(printf %x $((32 + $1)))" "\\x$(printf %x $((32 + $2)))" \
  "\\x$(printf %x $((32 + $3)))"; }

for term in tmux-256color xterm-256color; do
  CASE="clicks, TERM=$term"
  start_probe clicks "$term"
  wait_log ready
  wait_pane "┌─────┬─────┐"
  # any button standard sgr utf8: presses and releases (standard), in the SGR
  # form; "any" is 1 for any of them.
  [[ "$(mouse_flags)" == "1 0 1 1 0" ]] || fail "mouse reporting asked for: $(mouse_flags)"
  keys -l "$(sgr 0 "$(term_x 17)" "$(term_y 10)" M)"
  wait_log "click 17 10"
  keys -l "$(sgr 0 $(($(term_x 20) + 1)) "$(term_y 10)" M)"  # the right half of a cell
  wait_log "click 20 10"
  # Nothing for a release, the middle and right buttons, motion, the wheel,
  # the margin, below the screen.
  for report in "$(sgr 0 "$(term_x 17)" "$(term_y 10)" m)" "$(sgr 1 "$(term_x 17)" "$(term_y 10)" M)" \
    "$(sgr 2 "$(term_x 17)" "$(term_y 10)" M)" "$(sgr 32 "$(term_x 18)" "$(term_y 10)" M)" \
    "$(sgr 64 "$(term_x 17)" "$(term_y 10)" M)" "$(sgr 65 "$(term_x 17)" "$(term_y 10)" M)" \
    "$(sgr 0 5 "$(term_y 10)" M)" "$(sgr 0 "$(term_x 17)" 29 M)"; do
    keys -l "$report"
  done
  # The older form, as a terminal without SGR sends it.
  keys -l "$(x10 0 "$(term_x 1)" "$(term_y 1)")"
  wait_log "click 1 1"
  keys -l "$(x10 3 "$(term_x 1)" "$(term_y 1)")"  # its release
  keys m
  wait_log 109
  [[ "$(logged_clicks | tr '\n' '|')" == "click 17 10|click 20 10|click 1 1|" ]] ||
    fail "clicks: $(logged_clicks | tr '\n' '|')"
  [[ "$(logged_keys)" == 109 ]] || fail "mouse reports read as keys: $(logged_keys | tr '\n' ' ')"
  keys q
  [[ "$(wait_code)" == 0 ]] || fail "exit code after q"
  check_terminal_restored
done

# Reports full of digits, which the dialog and the playfield take as
# answers and moves if they ever leak out as keys.
storm() {
  local x y
  for x in 12 24 48 62 86; do
    for y in 4 6 8 12; do
      keys -l "$(sgr 0 "$x" "$y" M)$(sgr 0 "$x" "$y" m)$(sgr 64 "$x" "$y" M)$(sgr 2 "$x" "$y" M)"
    done
  done
  keys -l "$(x10 0 48 12)$(x10 3 48 12)"
}

CASE="the game's dialog"
start_pane "env ZANQUILO_SEED=3 $GAME NoSound"
wait_for "Do you want instructions ?"
keys n
wait_for "Level (1-8) ?"
storm
sleep 0.5
pane | tr -d ' ' | grep -qF "GoalPattern" && fail "mouse reports answered the level question"
keys 1
wait_for "Goal Pattern ([R]andom / [U]sual) ?"
keys u; wait_for "Is everything OK (y/n)?"
keys y; wait_for "┌──"

CASE="the game's playfield"
# The 3 x 3 board: numbers right-aligned at columns 17, 20, 23 and rows 10,
# 12, 14 of the 40-column screen.
num_x() { term_x $((18 + 3 * ($1 - 1))); }  # the units digit of board column $1
num_y() { term_y $((10 + 2 * ($1 - 1))); }
# The board as shown, row by row ("_" for the blank): "2 1 3/4 6 8/5 _ 7".
board() {
  local r c line cells n out=""
  for r in 1 2 3; do
    line=$(pane | sed -n "$(num_y "$r")p" | sed 's/│/|/g')
    IFS='|' read -r -a cells <<<"$line"
    ((${#cells[@]} >= 4)) || { echo "no board row $r: $line"; return; }
    for c in 1 2 3; do
      n=${cells[c]// /}
      out+="${n:-_} "
    done
    out="${out% }/"
  done
  echo "${out%/}"
}
# The board string with the numbers from (row $2, column $3) up to the
# blank slid into it; $2, $3 in the blank's row or column.
slid() {
  local -a b
  read -r -a b <<<"$(tr '/' ' ' <<<"$1")"
  local i blank target step
  for i in "${!b[@]}"; do [[ "${b[i]}" == _ ]] && blank=$i; done
  target=$((3 * ($2 - 1) + $3 - 1))
  if ((blank / 3 == target / 3)); then step=$((target > blank ? 1 : -1))
  else step=$((target > blank ? 3 : -3)); fi
  for ((i = blank; i != target; i += step)); do b[i]=${b[i + step]}; done
  b[target]=_
  echo "${b[0]} ${b[1]} ${b[2]}/${b[3]} ${b[4]} ${b[5]}/${b[6]} ${b[7]} ${b[8]}"
}
blank_of() {
  local -a b
  read -r -a b <<<"$(tr '/' ' ' <<<"$1")"
  local i
  for i in "${!b[@]}"; do [[ "${b[i]}" == _ ]] && echo "$((i / 3 + 1)) $((i % 3 + 1))"; done
}
# report BUTTON COLUMN ROW [m]: a report in the form the game asked the pane
# for (SGR, or the older one), pane coordinates 1-based; m for a release.
report() {
  local button standard sgr_on
  read -r _ button standard sgr_on _ <<<"$(mouse_flags)"
  [[ "$standard" == 1 ]] || fail "the game did not ask for presses: $(mouse_flags)"
  if [[ "$sgr_on" == 1 ]]; then
    sgr "$1" "$2" "$3" "${4:-M}"
  elif [[ "${4:-}" == m ]]; then
    x10 3 "$2" "$3"
  else
    x10 "$1" "$2" "$3"
  fi
}
# click ROW COLUMN: a left press and its release on that board cell's number.
click() { keys -l "$(report 0 "$(num_x "$2")" "$(num_y "$1")")$(report 0 "$(num_x "$2")" "$(num_y "$1")" m)"; }
# expect_board BOARD WHAT: the board becomes BOARD, and stays so.
expect_board() {
  poll "[[ \"\$(board)\" == '$1' ]]" 5 || fail "$2: the board is $(board), want $1"
  sleep 0.3
  [[ "$(board)" == "$1" ]] || fail "$2: the board went on to $(board) from $1"
}

[[ "$(mouse_flags)" == "1 0 1 1 0" ]] || fail "mouse reporting during play: $(mouse_flags)"
sleep 0.5
start=$(board)
read -r br bc <<<"$(blank_of "$start")"
[[ -n "$bc" ]] || fail "no blank on the board: $start"
echo "board $start, blank at row $br, column $bc"

# Beside the blank, not into the middle (from there no slide of two is
# possible).
for n in "$br $((bc + 1))" "$br $((bc - 1))" "$((br + 1)) $bc" "$((br - 1)) $bc"; do
  read -r nr nc <<<"$n"
  ((nr >= 1 && nr <= 3 && nc >= 1 && nc <= 3)) && [[ "$n" != "2 2" ]] && break
done
click "$nr" "$nc"
expected=$(slid "$start" "$nr" "$nc")
expect_board "$expected" "a click beside the blank"
br=$nr bc=$nc

# Two along the blank's row or column: both numbers slide.
if ((bc != 2)); then ar=$br ac=$((4 - bc)); else ar=$((4 - br)) ac=$bc; fi
click "$ar" "$ac"
expected=$(slid "$expected" "$ar" "$ac")
expect_board "$expected" "a click two along"
br=$ar bc=$ac

# Presses off the numbers beside and along the blank: on a number in
# neither its row nor its column, on the blank, beside the board, in the
# frame's margin; then every report but a left press, full of digits (the
# playfield's moves if they were ever read as keys), on the numbers beside
# the blank. Then one click beside the blank, and only its move is made.
for ((dr = 1; dr <= 3; dr++)); do ((dr != br)) && break; done
for ((dc = 1; dc <= 3; dc++)); do ((dc != bc)) && break; done
((br < 3)) && nr=$((br + 1)) || nr=$((br - 1))
reports="$(report 0 "$(num_x "$dc")" "$(num_y "$dr")")$(report 0 "$(num_x "$bc")" "$(num_y "$br")")"
reports+="$(report 0 "$(term_x 5)" "$(term_y 12)")$(report 0 "$(term_x 35)" "$(term_y 20)")"
reports+="$(report 0 5 "$(term_y 10)")"
for button in 1 2 32 64 65; do
  reports+="$(report "$button" "$(num_x "$bc")" "$(num_y "$nr")")"
done
reports+="$(report 0 "$(num_x "$bc")" "$(num_y "$nr")" m)"
keys -l "$reports"
sleep 0.5
[[ "$(board)" == "$expected" ]] || fail "presses off the numbers moved $expected to $(board)"
click "$nr" "$bc"
expect_board "$(slid "$expected" "$nr" "$bc")" "a click after reports that are no moves"
[[ "$(mouse_flags)" == "1 0 1 1 0" ]] || fail "mouse reporting during play: $(mouse_flags)"
quit_game

echo "console_mouse: ok"
