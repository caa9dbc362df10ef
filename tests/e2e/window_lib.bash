# Shared by the window end-to-end scripts: a private Xvfb, the real
# zanquilo-window in it, screenshots with ImageMagick and colours of text
# cells. Source it, then call xvfb_start.
#   needs: Xvfb xdotool xwininfo import convert

WINDOW_TIMEOUT=${WINDOW_TIMEOUT:-20}  # seconds to wait for anything on the screen

for tool in Xvfb xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (install xvfb xdotool x11-utils imagemagick)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

# A display of our own, whatever number is free.
xvfb_start() {
  exec 7>"$work/display"
  Xvfb -displayfd 7 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 7>&-
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
  done
  [[ -s "$work/display" ]] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}

# game_start ARGS...: the real program (or $game_program), seeded, in the
# background.
game_start() {
  (cd "$work" && exec env ZANQUILO_SEED=1 "${game_program:-$build/zanquilo-window}" "$@") >"$work/out" 2>"$work/err" &
  game_pid=$!
  wid=
  local i
  for ((i = 0; i < WINDOW_TIMEOUT * 10; i++)); do
    wid=$(xdotool search --pid "$game_pid" --name '^Zanquilo$' 2>/dev/null | head -n1 || true)
    [[ -n "$wid" ]] && break
    sleep 0.1
  done
  [[ -n "$wid" ]] || { echo "FAIL: no window appeared"; cat "$work/err"; exit 1; }
}

# game_wait_exit SECONDS: waits for the program to end; sets game_status.
game_wait_exit() {
  local i
  for ((i = 0; i < $1 * 100; i++)); do
    kill -0 "$game_pid" 2>/dev/null || break
    # A zombie is as good as gone; wait collects it.
    [[ "$(ps -o stat= -p "$game_pid" 2>/dev/null)" == Z* ]] && break
    sleep 0.01
  done
  if kill -0 "$game_pid" 2>/dev/null && [[ "$(ps -o stat= -p "$game_pid" 2>/dev/null)" != Z* ]]; then
    game_status=timeout
    return 1
  fi
  wait "$game_pid"
  game_status=$?
  game_pid=
}

# The window's layout: the 640 x 400 screen at a whole scale, centred.
layout() {
  local geometry
  geometry=$(xwininfo -id "$wid")
  win_w=$(awk '/Width:/ { print $2 }' <<<"$geometry")
  win_h=$(awk '/Height:/ { print $2 }' <<<"$geometry")
  scale=$(( win_w / 640 < win_h / 400 ? win_w / 640 : win_h / 400 ))
  (( scale < 1 )) && scale=1
  left=$(( (win_w - 640 * scale) / 2 ))
  top=$(( (win_h - 400 * scale) / 2 ))
}

shot() { import -window "$wid" "$work/shot.png" 2>/dev/null; }

# cell_colours COLUMNS COLUMN ROW [CELLS]: the colours (hex RRGGBB, sorted)
# in that cell (and the next CELLS-1 cells of its row) of the last shot.
cell_colours() {
  local columns=$1 column=$2 row=$3 cells=${4:-1}
  local cw=$(( 640 / columns * scale )) ch=$(( 16 * scale ))
  local x=$(( left + (column - 1) * cw )) y=$(( top + (row - 1) * ch ))
  convert "$work/shot.png" -crop "$(( cw * cells ))x${ch}+${x}+${y}" +repage -format %c histogram:info:- |
    grep -o '#[0-9A-Fa-f]\{6\}' | tr -d '#' | tr a-f A-F | sort -u | tr '\n' ' ' | sed 's/ $//'
}

# has COLOURS WANTED...: every wanted colour is among them.
has() {
  local colours=$1
  shift
  local c
  for c in "$@"; do [[ " $colours " == *" $c "* ]] || return 1; done
}

# wait_for DESCRIPTION COMMAND...: new shots until the command succeeds.
wait_for() {
  local what=$1
  shift
  local deadline=$(( SECONDS + WINDOW_TIMEOUT ))
  while (( SECONDS < deadline )); do
    shot
    layout
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "FAIL: timed out waiting for $what"
  failures=$((failures + 1))
  return 1
}

key() { xdotool key --window "$wid" "$@"; }
