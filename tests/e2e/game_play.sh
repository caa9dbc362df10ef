#!/usr/bin/env bash
# The real game in tmux: start, answer the questions, move, quit.
source "$(dirname "$0")/lib.bash" "$1"

start_pane "env ZANQUILO_SEED=3 $GAME NoSound"
to_playfield 1

# The 3 x 3 board as nine fields, row by row, "_" for the blank.
board() { pane | grep '│' | awk -F'│' '{ for (i = 2; i <= 4; i++) { g = $i; gsub(/ /, "", g); printf "%s ", (g == "" ? "_" : g) } }'; }
blank_at() {
  local fields i
  read -r -a fields <<<"$(board)"
  for i in "${!fields[@]}"; do [[ "${fields[$i]}" == _ ]] && echo "$i"; done
  return 0
}
legal() {  # direction blank_index
  local row=$(($2 / 3)) col=$(($2 % 3))
  case "$1" in
    up) ((row < 2)) ;; right) ((col > 0)) ;; down) ((row > 0)) ;; left) ((col < 2)) ;;
  esac
}

# Arrows and letters: a legal move changes the board, an illegal one does not.
moves=0
for pair in Up:up Left:left Down:down Right:right w:up a:left s:down d:right \
            i:up j:left k:down l:right 8:up 4:left 2:down 6:right; do
  key=${pair%%:*} dir=${pair##*:}
  before=$(board)
  [[ $(wc -w <<<"$before") == 9 ]] || fail "cannot read the board: $before"
  b=$(blank_at)
  keys "$key"
  if legal "$dir" "$b"; then
    for ((i = 0; i < 100; i++)); do [[ "$(board)" != "$before" ]] && break; sleep 0.02; done
    [[ "$(board)" != "$before" ]] || fail "key $key ($dir) did not move with the blank at $b: $before"
    moves=$((moves + 1))
  else
    sleep 0.3
    [[ "$(board)" == "$before" ]] || fail "illegal key $key ($dir) changed the board"
  fi
done
(( moves >= 4 )) || fail "only $moves legal moves in the sequence"

quit_game
pane | grep -q "Thanks for playing Zanquilo." || fail "no farewell line on the normal screen"
echo "game_play: ok ($moves moves made)"
