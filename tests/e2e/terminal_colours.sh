#!/usr/bin/env bash
# The real zanquilo in tmux, its playfield's colours as the terminal gets
# them: with TERM=xterm-256color and no COLORTERM (most terminals, most ssh
# sessions) the numbers, frames and fields in the fixed colours 16-255 that
# no theme changes; with TERM=xterm-direct (terminfo's RGB) the VGA's own
# colours in 24 bits.
#   usage: terminal_colours.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash" "$1"
[[ -x "$GAME" ]] || fail "missing $GAME"
infocmp xterm-direct >/dev/null 2>&1 || fail "no terminfo entry xterm-direct (install ncurses-term)"

# The 3 x 3 board's pane lines and terminal columns (40-column screen, two
# terminal columns a cell): frame rows 9 to 15, columns 16 to 25.
board_lines() { seq $((TOP + 8)) $((TOP + 14)); }
BOARD_FIRST=$((LEFT + 2 * 15)) BOARD_LAST=$((LEFT + 2 * 25 - 1))

# board_colours: every glyph's foreground and every cell's background on
# the board, as "glyph fg bg" lines.
board_colours() {
  local line c
  for line in $(board_lines); do
    read_line "$line"
    for ((c = BOARD_FIRST; c <= BOARD_LAST; c++)); do
      echo "${CH[c]:- } ${FG[c]:-d} ${BG[c]:-d}"
    done
  done
}

for term in xterm-256color xterm-direct; do
  CASE="TERM=$term, no COLORTERM"
  start_pane "env COLORTERM= TERM=$term ZANQUILO_SEED=3 $GAME NoSound"
  to_playfield 1
  colours=$(board_colours)
  digits=$(grep -E '^[0-9] ' <<<"$colours")
  frames=$(grep -E '^(─|│|┌|┐|└|┘|┬|┴|├|┤|┼) ' <<<"$colours")
  [[ -n "$digits" && -n "$frames" ]] || fail "no numbers or frames on the board: $colours"
  if [[ $term == xterm-256color ]]; then
    # Every colour an index of the cube or the grey ramp.
    bad=$(awk '!($2 ~ /^[0-9]+$/ && $2 >= 16 && $2 <= 255 && $3 ~ /^[0-9]+$/ && $3 >= 16 && $3 <= 255)' \
      <<<"$digits"$'\n'"$frames")
    [[ -z "$bad" ]] || fail "colours outside 16-255: $(head -3 <<<"$bad")"
    # The field beside the board too.
    read_line $((TOP + 23))
    if ! [[ "${BG[LEFT + 2]}" =~ ^[0-9]+$ ]] || ((BG[LEFT + 2] < 16)); then
      fail "the field's colour ${BG[LEFT + 2]}"
    fi
    echo "ok: numbers, frames and field in fixed colours ($(awk '{ print $2 "/" $3 }' <<<"$digits" | sort | uniq -c | sort -rn | head -1 | awk '{ print $2 }') for most numbers)"
  else
    # Yellow numbers (the hint may be blinking in another colour), white
    # frames, all on the VGA's blue.
    grep -q '^[0-9] #FFFF55 #0000AA$' <<<"$digits" || fail "no number in #FFFF55 on #0000AA: $(head -3 <<<"$digits")"
    bad=$(awk '$3 != "#0000AA"' <<<"$digits"$'\n'"$frames")
    [[ -z "$bad" ]] || fail "board cells not on the VGA's blue: $(head -3 <<<"$bad")"
    bad=$(awk '$2 != "#FFFFFF"' <<<"$frames")
    [[ -z "$bad" ]] || fail "frames not white: $(head -3 <<<"$bad")"
    read_line $((TOP + 23))
    [[ "${BG[LEFT + 2]}" == "#5555FF" ]] || fail "the field's colour ${BG[LEFT + 2]}, want #5555FF"
    echo "ok: numbers, frames and field in the VGA's 24-bit colours"
  fi
  quit_game
done
echo "terminal_colours: ok"
