#!/usr/bin/env bash
# The real zanquilo-window under Xvfb with a window manager (openbox),
# resized to 1100 x 700 and to 1000 x 1000: the 640 x 400 picture fills the
# limiting side (within 2 %) with its shape, centred; it is sharp (a pixel
# blended of two colours only where an edge between two screen pixels falls
# inside it, so one at most per edge, across and down); a click on a number
# beside the blank moves it.
#   usage: window_scaling.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash" "$1"
set +e  # failures are counted by check; the script goes on
[[ -x "$BUILD_DIR/zanquilo-window" ]] || { echo "missing $BUILD_DIR/zanquilo-window"; exit 1; }
command -v openbox >/dev/null || { echo "missing tool: openbox (scripts/install-deps.sh --test)"; exit 1; }

# shellcheck disable=SC2034 # YELLOW is read in an eval'd wait
LIGHT_BLUE=5555FF BLUE=0000AA WHITE=FFFFFF YELLOW=FFFF55
# The 16 colours; any other colour in a shot is a blend.
VGA="000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA 555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF"

xvfb_start 1600x1200  # room for a 1000 x 1000 window and its title bar
openbox --sm-disable >"$WORK/wm.log" 2>&1 &
end_at_exit $!
poll "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" 10 ||
  { echo "FAIL: the window manager did not start"; exit 1; }

game_start_managed NoSound
if ! window_to_playfield 1; then
  layout
  echo "the window: ${win_w}x$win_h, its picture ${pic_w}x$pic_h at ($left, $top); its colours:" \
    "$(convert "$WORK/shot.png" -format %c histogram:info:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -8 | tr '\n' ' ')"
  cp "$WORK/shot.png" "${ZQ_FAILED_SHOT:-/dev/null}" 2>/dev/null
  exit 1
fi
playfield_shown() {
  [[ "$(cell_colours 40 2 24)" == "$LIGHT_BLUE" ]] && has "$(cell_colours 40 16 9)" "$WHITE" "$BLUE"
}

# The pixels of one line of the last shot, from (x, y), n long, across (w)
# or down (h): one RRGGBB a line.
line_pixels() {  # X Y N w|h
  local geometry
  if [[ "$4" == w ]]; then geometry="${3}x1+$1+$2"; else geometry="1x${3}+$1+$2"; fi
  convert "$WORK/shot.png" -crop "$geometry" +repage txt:- |
    awk 'NR > 1 { match($0, /#[0-9A-Fa-f]+/); print toupper(substr($0, RSTART + 1, 6)) }'
}
# sharp_line X Y N SOURCE_N: every pixel of the line is one of the 16
# colours, except where an edge between two of the SOURCE_N screen pixels
# along it falls inside the pixel; prints the count of blended pixels.
sharp_line() {
  local direction=$5
  line_pixels "$1" "$2" "$3" "$direction" | awk -v n="$3" -v src="$4" -v vga="$VGA" '
    BEGIN { split(vga, v, " "); for (i in v) pure[v[i]] = 1; s = n / src; bad = 0; blends = 0 }
    { i = NR - 1
      if (!($1 in pure)) {
        blends++
        k = int(i / s); if (k * s < i - 1e-9) k++    # the first edge at or after the pixel
        if (!(k * s < i + 1 - 1e-9)) { bad++; if (bad < 4) printf "blend without an edge at %d (%s)\n", i, $1 > "/dev/stderr" }
      } }
    END { print blends; exit bad > 0 }'
}

blank_at() { window_blank; [[ "$blank" == "$1 $2" ]]; }

for size in "1100 700" "1000 1000"; do
  read -r want_w want_h <<<"$size"
  CASE="$want_w x $want_h"
  xdotool windowsize "$wid" "$want_w" "$want_h"
  # Resized, the playfield on view, and the picture's extent (all that is
  # not black) the same in two shots in a row: a slow machine draws the new
  # size over more than one frame (the hint's blink changes the rest).
  last_extent=
  resized() {
    local extent held
    extent=$(convert "$WORK/shot.png" -format %@ info:)
    [[ "$win_w $win_h" == "$want_w $want_h" ]] && playfield_shown && [[ "$extent" == "$last_extent" ]]
    held=$?
    last_extent=$extent
    return "$held"
  }
  wait_until "the window redrawn at $want_w x $want_h" resized || continue

  # Where the picture is, from the shot: everything not black.
  read -r got_w got_h got_x got_y <<<"$(convert "$WORK/shot.png" -format '%@' info: | tr 'x+' '  ')"
  echo "$CASE: picture ${got_w}x$got_h at ($got_x, $got_y)"
  if ((want_w * 400 <= want_h * 640)); then limit_side=$want_w got_side=$got_w; else limit_side=$want_h got_side=$got_h; fi
  check "the picture fills the limiting side within 2 % ($got_side of $limit_side)" \
    test $((got_side * 100)) -ge $((limit_side * 98))
  check "with the screen's shape within 2 % (${got_w}x$got_h)" \
    awk -v w="$got_w" -v h="$got_h" 'BEGIN { r = (w / h) / 1.6; exit !(r > 0.98 && r < 1.02) }'
  check "centred" test $((want_w - got_w - 2 * got_x)) -ge -1 -a $((want_w - got_w - 2 * got_x)) -le 1 \
    -a $((want_h - got_h - 2 * got_y)) -ge -1 -a $((want_h - got_h - 2 * got_y)) -le 1

  # Sharp, across a row through the numbers' middle (screen pixel row 152)
  # and down a column through the units digits of the first board column
  # (screen pixel column 280).
  y=$((top + (2 * 152 + 1) * pic_h / 800))
  x=$((left + (2 * 280 + 1) * pic_w / 1280))
  blends=$(sharp_line "$left" "$y" "$pic_w" 640 w)
  check "sharp across: blends only at the screen pixels' edges ($blends blended of $pic_w)" test $? = 0
  blends=$(sharp_line "$x" "$top" "$pic_h" 400 h)
  check "sharp down: blends only at the screen pixels' edges ($blends blended of $pic_h)" test $? = 0

  # A click on a number beside the blank moves it there.
  window_blank
  check "one blank cell" test -n "$blank"
  read -r br bc <<<"$blank"
  for n in "$br $((bc + 1))" "$br $((bc - 1))" "$((br + 1)) $bc" "$((br - 1)) $bc"; do
    read -r nr nc <<<"$n"
    ((nr >= 1 && nr <= 3 && nc >= 1 && nc <= 3)) && break
  done
  column=$((17 + 3 * (nc - 1) + 1)) row=$((10 + 2 * (nr - 1)))  # the units digit's cell
  px=$((left + ((column - 1) * 16 + 8) * pic_w / 640))
  py=$((top + ((row - 1) * 16 + 8) * pic_h / 400))
  xdotool mousemove --window "$wid" "$px" "$py" click 1
  wait_until "the number at row $nr, column $nc to move into the blank" blank_at "$nr" "$nc" &&
    echo "ok: a click on the number at ($px, $py) moved it"
done

CASE="the end"
key Escape
wait_until "the quit question" eval 'has "$(cell_colours 40 10 1 20)" "$YELLOW" "$BLUE"'
key y
game_wait_exit 10
check "the game ends with code 0 (got $game_status)" test "$game_status" = 0
exit $((failures > 0))
