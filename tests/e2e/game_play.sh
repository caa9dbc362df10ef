#!/usr/bin/env bash
# The real game in tmux: start, answer the questions, move, quit.
BIN_DIR="$1"
source "$(dirname "$0")/lib.sh"

start_pane "ZANQUILO_SEED=3 $BIN_DIR/zanquilo NoSound"
wait_for "Do you want instructions ?"
keys n
wait_for "Level (1-8) ?"
keys 1
wait_for "Goal Pattern ([R]andom / [U]sual) ?"
keys u
wait_for "Is everything OK (y/n)?"
keys y
wait_for "┌──"
sleep 0.3
board_before=$(pane)

# Arrows and letters: each legal move changes the board.
changed=0
for k in Up Left Down Right w a s d i j k l; do
  before=$(pane | tr -cd '0-9\n')
  keys "$k"
  for ((i = 0; i < 40; i++)); do
    now=$(pane | tr -cd '0-9\n')
    [[ "$now" != "$before" ]] && { changed=$((changed + 1)); break; }
    sleep 0.025
  done
done
(( changed >= 6 )) || fail "only $changed of 12 move keys changed the board"
[[ "$(pane)" != "$board_before" ]] || fail "the board did not change"

keys Escape
wait_for "Quit, are you sure ?"
keys Y
code=$(wait_exit 10)
[[ "$code" == 0 ]] || fail "exit code $code"
pane | grep -q "Thanks for playing Zanquilo." || fail "no farewell line on the normal screen"
check_terminal_restored
echo "game_play: ok ($changed moves seen)"
