#!/usr/bin/env bash
# The kitty keyboard protocol through the terminal back end, in a pty that
# answers as kitty does (flags, then device attributes: flag 1 pushed after
# the alternate screen, its keys read, popped before the farewell), one that
# answers the device attributes only and one that answers nothing (neither
# pushed nor popped, keys as ever); with the protocol, Ctrl-Z pops it before
# the stop and pushes it again on the way back, and Ctrl-C, a key now,
# still ends the program as the break. The real game with the protocol:
# Esc in its form asks to quit, and the farewell comes after the pop.
source "$(dirname "$0")/lib.bash" "$1"
command -v python3 >/dev/null || { echo "python3 missing: cannot run the checks"; exit 77; }
[[ -x "$PROBE" ]] || fail "$PROBE not built"

for mode in kitty attributes silent ways-out game; do
  CASE="$mode"
  program=$PROBE
  [[ $mode == game ]] && program=$GAME
  result=$(python3 "$(dirname "$0")/answering_pty.py" "$mode" "$program" "$WORK/$mode.log") ||
    fail "$result"
done
echo "terminal_kitty: ok"
