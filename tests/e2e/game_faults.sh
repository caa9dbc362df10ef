#!/usr/bin/env bash
# The real game in unkind surroundings: standard error closed (its own
# descriptors keep clear of 0-2 and close on exec), and a storm of resizes
# during play, some too small for it (the game runs on unchanged, the
# message shows while the terminal is too small, the board comes back
# whole). Quitting still gives the terminal back. Every way out is in
# ways_out.sh.
source "$(dirname "$0")/lib.bash" "$1"

CASE="standard error closed"
start_pane "env ZANQUILO_SEED=5 $GAME NoSound 2>&-"
to_playfield 1
pid=$(pane_pid)
[[ ! -e /proc/$pid/fd/2 ]] || fail "descriptor 2 was taken: $(readlink "/proc/$pid/fd/2")"
pipes=0
for fd in "/proc/$pid/fd/"*; do
  n=${fd##*/}
  [[ "$(readlink "$fd")" == pipe:* ]] || continue
  pipes=$((pipes + 1))
  ((n > 2)) || fail "a pipe on descriptor $n"
  flags=$(awk '/^flags:/ { print $2 }' "/proc/$pid/fdinfo/$n")
  ((8#$flags & 8#2000000)) || fail "descriptor $n ($(readlink "$fd")) is not close-on-exec (flags $flags)"
done
((pipes >= 2)) || fail "the wake pipe was not found ($pipes pipes)"
quit_game

CASE="50 resizes during play"
start_pane "env ZANQUILO_SEED=5 $GAME NoSound"
to_playfield 3
sleep 0.3
before=$(pane | tr -cd '0-9')
for ((n = 0; n < 50; n++)); do
  if ((n % 2 == 0)); then w=$((60 + n % 19)); h=$((20 + n % 4)); else w=$((100 + n % 21)); h=$((30 + n % 11)); fi
  tm resize-window -t p -x "$w" -y "$h"
  sleep 0.02
done
tm resize-window -t p -x 60 -y 20
wait_for "Terminal too small" 5
tm resize-window -t p -x 120 -y 40
wait_for "┌──" 5
sleep 0.3
[[ "$(pane | tr -cd '0-9')" == "$before" ]] || fail "the game changed"
quit_game
pane | grep -q "Thanks for playing Zanquilo." || fail "no farewell line"

echo "game_faults: ok"
