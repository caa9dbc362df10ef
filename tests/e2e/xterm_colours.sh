#!/usr/bin/env bash
# The real zanquilo in xterm under Xvfb with TERM=xterm (8 colours), seen
# in a screenshot: the light blue field around the board fills every pixel
# row of its cells (a full-block glyph leaves a stripe of the terminal's
# background in xterm's fonts), in the bright colour, not its dark one.
#   usage: xterm_colours.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash" "$1"
set +e  # failures are counted by check; the script goes on
[[ -x "$GAME" ]] || { echo "missing $GAME"; exit 1; }
command -v xterm >/dev/null || { echo "missing tool: xterm (scripts/install-deps.sh --test)"; exit 1; }
grep -q "DejaVu Sans Mono" <<<"$(fc-list 2>/dev/null)" ||
  { echo "missing font: DejaVu Sans Mono (fonts-dejavu-core)"; exit 1; }

xvfb_start
# xterm's palette set to the VGA's colours, so the shot's colours are known:
# light blue (the field) is colour 12, blue (the board) 4.
palette=(000000 AA0000 00AA00 AA5500 0000AA AA00AA 00AAAA AAAAAA
  555555 FF5555 55FF55 FFFF55 5555FF FF55FF 55FFFF FFFFFF)
resources=(-xrm 'XTerm*allowSendEvents: true')
for i in "${!palette[@]}"; do resources+=(-xrm "XTerm*color$i: #${palette[i]}"); done
(cd "$WORK" && exec xterm "${resources[@]}" -b 0 -bg black -fg grey -fa 'DejaVu Sans Mono' -fs 12 \
  -geometry 100x30+0+0 -tn xterm -e env TERM=xterm COLORTERM= ZANQUILO_SEED=1 "$GAME" NoSound) \
  >"$WORK/xterm.out" 2>&1 &
term_pid=$!
end_at_exit "$term_pid"
wid=
_find_xterm() { wid=$(xdotool search --pid "$term_pid" 2>/dev/null | head -n1 || true); [[ -n "$wid" ]]; }
poll _find_xterm "$WINDOW_TIMEOUT" || { echo "FAIL: no xterm window: $(cat "$WORK/xterm.out")"; exit 1; }

# The terminal's cells: 100 x 30 of them fill the window (no border).
cells() {
  local geometry
  geometry=$(xwininfo -id "$wid")
  cw=$(($(awk '/Width:/ { print $2 }' <<<"$geometry") / 100))
  ch=$(($(awk '/Height:/ { print $2 }' <<<"$geometry") / 30))
}
# area_colours LINE COLUMN LINES COLUMNS: the colours in those terminal
# cells of a new shot.
area_colours() {
  import -window "$wid" "$WORK/shot.png" 2>/dev/null && cells &&
    convert "$WORK/shot.png" -crop "$(($4 * cw))x$(($3 * ch))+$(($2 * cw))+$(($1 * ch))" +repage \
      -format %c histogram:info:- | grep -o '#[0-9A-Fa-f]\{6\}' | tr -d '#' | tr a-f A-F | sort -u |
    tr '\n' ' ' | sed 's/ $//'
}
# The 80 x 25 screen at (10, 2) of the pane; the start screen's question
# in white on row 10, column 27; on the playfield the 40-column cells 2 to
# 39 of rows 3 to 8 are the field above a 3 x 3 board.
question() { [[ " $(area_colours $((TOP + 9)) $((LEFT + 26)) 1 10) " == *" FFFFFF "* ]]; }
poll question "$WINDOW_TIMEOUT" || { echo "FAIL: no start screen in the xterm"; exit 1; }
# Each answer once its question shows (the window tests' cells).
shows() { [[ " $(area_colours $((TOP + $2 - 1)) $((LEFT + $1 - 1)) 1 1) " == *" $3 "* ]]; }
for step in "n 32 7 FFFFFF" "1 27 9 FFFF55" "u 22 13 FFFF55" "y"; do
  read -r k column row colour <<<"$step"
  xdotool key --window "$wid" "$k"
  [[ -z "$column" ]] || poll "shows $column $row $colour" "$WINDOW_TIMEOUT" ||
    { echo "FAIL: after $k, no $colour at ($column, $row)"; exit 1; }
done
field() { [[ "$(area_colours $((TOP + 2)) $((LEFT + 2)) 6 76)" == 5555FF ]]; }
if poll field "$WINDOW_TIMEOUT" && cells; then
  echo "ok: every pixel row of the field's cells light blue (cells of $cw x $ch pixels)"
else
  echo "FAIL: the field shows other colours: $(area_colours $((TOP + 2)) $((LEFT + 2)) 6 76)"
  failures=$((failures + 1))
fi
# The board's blue beside it, and a number readable on it: the numbers
# come after the field, so on a busy machine a shot or two later.
board() { [[ " $(area_colours $((TOP + 9)) $((LEFT + 32)) 1 16) " == *" 0000AA "*" FFFF55 "* ]]; }
poll board "$WINDOW_TIMEOUT"
check "the board blue with yellow numbers" board
xdotool key --window "$wid" Escape
# The quit question on the title row, yellow on blue.
poll '[[ " $(area_colours $TOP $((LEFT + 18)) 1 40) " == *" FFFF55 "* ]]' "$WINDOW_TIMEOUT"
xdotool key --window "$wid" y
poll "! kill -0 $term_pid 2>/dev/null" 10
check "xterm ends with the game" eval "! kill -0 $term_pid 2>/dev/null"
exit $((failures > 0))
