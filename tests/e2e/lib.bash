# The one library of the end-to-end scripts (named .bash so that it is not
# taken for a test itself). Source it with the build directory as $1:
#   source "$(dirname "$0")/lib.bash" "$1"
#
#   common   fail, check, skip, finish, poll, near, end_at_exit, at_exit,
#            CASE; a work folder removed at exit
#   tmux     start_pane, pane, keys, pane_info, wait_for, wait_pane,
#            wait_code, pane_pid, pane_program_pid, mouse_flags,
#            check_terminal_restored, read_line, expect_cell, expect_text
#   probe    start_probe, wait_log, logged_keys, logged_clicks
#            (tests/e2e/console_probe)
#   the game choose_level, to_playfield, quit_game
#   window   xvfb_start, game_start, game_start_managed, wm_restart,
#            start_after_wm, weston_start, park_pointer, game_wait_exit,
#            layout, shot,
#            cell_box, cell_colours, has, wait_until, key, question_shown,
#            level_shown, field_shown, window_to_playfield, window_blank
# Its variables (GAME, LEFT, game_status, ...) are for the scripts that
# source it.
# shellcheck disable=SC2034
set -euo pipefail
export LC_ALL=C.UTF-8

BUILD_DIR=$(cd "${1:?usage: script BUILD_DIR [SOURCE_DIR]}" && pwd)
GAME="$BUILD_DIR/zanquilo"
PROBE="$BUILD_DIR/tests/console_probe"

WORK=$(mktemp -d)
CASE="setup"
# Every wait polls at this one rate, for at most a bounded time.
POLL_INTERVAL=0.02

# Tmux servers, Xvfb and window programs started here end with the script,
# also those started in subshells (which do not run this trap).
_lib_cleanup() {
  local sock pid hook
  if [[ -f "$WORK/hooks" ]]; then
    while read -r hook; do eval "$hook" || true; done <"$WORK/hooks"
  fi
  if [[ -f "$WORK/sockets" ]]; then
    while read -r sock; do tmux -L "$sock" kill-server 2>/dev/null || true; done <"$WORK/sockets"
  fi
  if [[ -f "$WORK/pids" ]]; then
    while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$WORK/pids"
  fi
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap _lib_cleanup EXIT

# --- common ---

# fail MESSAGE: the case fails at once, with what the pane showed.
fail() {
  echo "FAIL [$CASE]: $*" >&2
  if [[ -n "${SOCK:-}" ]]; then
    echo "--- pane ---" >&2
    pane 2>/dev/null >&2 || true
  fi
  if [[ -s "${PROBE_LOG:-/nonexistent}" ]]; then
    echo "--- probe log ---" >&2
    cat "$PROBE_LOG" >&2
  fi
  exit 1
}

# check DESCRIPTION COMMAND...: a soft check; counts in $failures.
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL [$CASE]: $what"; failures=$((failures + 1)); fi
}

# skip REASON: a check this machine cannot run; counts in $skipped, so that
# finish reports the script as skipped (77, ctest's SKIP_RETURN_CODE), not
# as passed.
skipped=0
skip() {
  echo "SKIPPED [$CASE]: $*"
  skipped=$((skipped + 1))
}

# finish: the script's end. 1 after any failed check, 77 when everything
# that ran passed but a check was skipped, else 0.
finish() {
  if ((failures > 0)); then exit 1; fi
  if ((skipped > 0)); then
    echo "$skipped check(s) skipped: the script did not run them all"
    exit 77
  fi
  exit 0
}

# poll CONDITION [SECONDS]: retries the shell condition until it holds, for
# at most SECONDS (default 10). Returns 1 when it never did.
poll() {
  local condition="$1" limit="${2:-10}" deadline
  deadline=$(($(date +%s%N) + limit * 1000000000))
  while (($(date +%s%N) < deadline)); do
    if eval "$condition"; then return 0; fi
    sleep "$POLL_INTERVAL"
  done
  eval "$condition"
}

# end_at_exit PID: a helper started in the background (a window manager,
# say) is ended with the script, as the library's own are.
end_at_exit() { echo "$1" >>"$WORK/pids"; }

# at_exit COMMAND: a shell command run when the script ends, before the
# work folder goes.
at_exit() { echo "$1" >>"$WORK/hooks"; }

# near A B TOLERANCE: whether the numbers A and B differ by at most
# TOLERANCE.
near() { awk -v a="$1" -v b="$2" -v tol="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= tol) }'; }

# --- tmux ---

# The pane's top-left corner of an 80 x 25 screen centred in the 100 x 30
# pane, 0-based.
LEFT=10
TOP=2

RUN=0
SOCK=
PANE_DIR=
tm() { tmux -L "$SOCK" "$@"; }
pane() { tm capture-pane -p -t p "$@"; }
keys() { tm send-keys -t p "$@"; }
pane_info() { tm display -p -t p "$1"; }

# start_pane COMMAND [PREFIX]: runs a command (a program with its arguments
# and redirections) in a fresh 100 x 30 pane of a tmux server of its own,
# after the shell commands PREFIX (ulimit, export, ...; $PANE_DIR is this
# pane's folder there, so quote it for the pane to expand). The wrapper saves
# `stty -g` before and after and the exit status (in $PANE_DIR), notes the
# pid of the program (see pane_pid), and keeps the pane open, so that the
# normal screen can be read after the program is gone. Safe in parallel
# subshells.
start_pane() {
  new_pane_dir
  # PANE_DIR is set in there too, so that PREFIX can name its files.
  printf 'PANE_DIR=%q\n%s\nexec %s\n' "$PANE_DIR" "${2:-}" "$1" >"$PANE_DIR/command"
  # The wrapper's own reports (a child killed by a signal) go to a file.
  cat >"$PANE_DIR/run.sh" <<WRAP
exec 2>>"$PANE_DIR/wrapper.err"
ulimit -c 0
stty -g >"$PANE_DIR/stty.before"
bash -c 'echo \$\$ >"$PANE_DIR/pid"; . "$PANE_DIR/command"'
echo \$? >"$PANE_DIR/code.tmp"
stty -g >"$PANE_DIR/stty.after"
mv "$PANE_DIR/code.tmp" "$PANE_DIR/code"
exec sleep 600
WRAP
  open_pane "bash $PANE_DIR/run.sh"
}

# new_pane_dir: a tmux server and a folder of this run's own (SOCK,
# PANE_DIR), ended with the script; open_pane COMMAND: the 100 x 30 pane
# running COMMAND there, with no status line.
new_pane_dir() {
  RUN=$((RUN + 1))
  SOCK="zq$$.$BASHPID.$RUN"
  PANE_DIR="$WORK/pane.$BASHPID.$RUN"
  mkdir -p "$PANE_DIR"
  echo "$SOCK" >>"$WORK/sockets"
}
open_pane() {
  tm -f /dev/null new-session -d -s p -x 100 -y 30 "$1"
  tm set-option -g status off >/dev/null
}

# The pid of the program in the pane: the wrapper's inner shell execs it.
pane_pid() {
  poll "[[ -s '$PANE_DIR/pid' ]]" 5 || fail "the pane's command did not start"
  cat "$PANE_DIR/pid"
}

# pane_program_pid NAME: the pid of the process called NAME that the pane's
# program started (a program under `script`, for instance), or the program.
pane_program_pid() {
  local pids found
  pids=$(pane_pid)
  while [[ -n "$pids" ]]; do
    for found in $pids; do
      [[ "$(ps -o comm= -p "$found" 2>/dev/null)" == "$1" ]] && { echo "$found"; return 0; }
    done
    pids=$(for found in $pids; do pgrep -P "$found" || true; done)
  done
  fail "no process $1 in the pane"
}

# wait_for TEXT [SECONDS]: until the pane, spaces removed, holds TEXT with
# spaces removed (40-column screens show every character two columns wide).
wait_for() {
  local want="${1// /}"
  poll "pane | tr -d ' ' | grep -qF -- $(printf %q "$want")" "${2:-10}" ||
    fail "timed out waiting for: $1"
}

# wait_pane TEXT [SECONDS]: until the pane holds TEXT exactly.
wait_pane() {
  poll "pane | grep -qF -- $(printf %q "$1")" "${2:-10}" || fail "pane never showed: $1"
}

# wait_code [SECONDS]: the command's exit status, once it has ended.
wait_code() {
  poll "[[ -s '$PANE_DIR/code' ]]" "${1:-10}" || fail "the program did not end"
  cat "$PANE_DIR/code"
}

# The pane's mouse reporting, as tmux records what the program asked for:
# "any button standard sgr utf8" flags, 0 or 1 each.
MOUSE_FLAGS='#{mouse_any_flag} #{mouse_button_flag} #{mouse_standard_flag} #{mouse_sgr_flag} #{mouse_utf8_flag}'
mouse_flags() { pane_info "$MOUSE_FLAGS"; }

# After every way out: the terminal modes as before, the cursor visible, the
# normal screen, no mouse reports.
check_terminal_restored() {
  poll "[[ -s '$PANE_DIR/stty.after' ]]" 5 || fail "the wrapper did not reach stty"
  cmp -s "$PANE_DIR/stty.before" "$PANE_DIR/stty.after" ||
    fail "stty -g changed: $(cat "$PANE_DIR/stty.before") -> $(cat "$PANE_DIR/stty.after")"
  [[ "$(pane_info '#{cursor_flag}')" == 1 ]] || fail "cursor not visible after exit"
  [[ "$(pane_info '#{alternate_on}')" == 0 ]] || fail "still on the alternate screen after exit"
  [[ "$(mouse_flags)" == "0 0 0 0 0" ]] || fail "mouse reports still on after exit: $(mouse_flags)"
}

# read_line LINE: pane line LINE (0-based) with colours into CH[], FG[],
# BG[], BOLD[], one entry per terminal column. Colours are numbers 0-255,
# "#RRGGBB" for 24-bit colours, or d for the terminal's default.
read_line() {
  local text
  text=$(pane -e -N -S "$1" -E "$1")  # -N: trailing blanks too, they have colours
  CH=() FG=() BG=() BOLD=()
  local fg=d bg=d bold=0 col=0 i=0 n=${#text} c params
  while ((i < n)); do
    c=${text:i:1}
    if [[ "$c" == $'\x0e' || "$c" == $'\x0f' ]]; then
      i=$((i + 1))  # shifts in and out of the line-drawing set
      continue
    fi
    if [[ "$c" == $'\e' && "${text:i+1:1}" == "[" ]]; then
      params=""
      i=$((i + 2))
      while ((i < n)) && [[ ! "${text:i:1}" =~ [@-~] ]]; do
        params+=${text:i:1}
        i=$((i + 1))
      done
      local final=${text:i:1}
      i=$((i + 1))
      [[ "$final" == m ]] || continue
      local -a p
      IFS=';' read -r -a p <<<"${params:-0}"
      local k=0
      while ((k < ${#p[@]})); do
        local v=${p[k]:-0}
        if ((v == 0)); then fg=d bg=d bold=0
        elif ((v == 1)); then bold=1
        elif ((v == 22)); then bold=0
        elif ((v >= 30 && v <= 37)); then fg=$((v - 30))
        elif ((v >= 90 && v <= 97)); then fg=$((v - 90 + 8))
        elif ((v == 39)); then fg=d
        elif ((v >= 40 && v <= 47)); then bg=$((v - 40))
        elif ((v >= 100 && v <= 107)); then bg=$((v - 100 + 8))
        elif ((v == 49)); then bg=d
        elif ((v == 38 || v == 48)) && [[ "${p[k + 1]:-}" == 5 ]]; then
          if ((v == 38)); then fg=${p[k + 2]}; else bg=${p[k + 2]}; fi
          k=$((k + 2))
        elif ((v == 38 || v == 48)) && [[ "${p[k + 1]:-}" == 2 ]]; then
          local rgb
          rgb=$(printf '#%02X%02X%02X' "${p[k + 2]}" "${p[k + 3]}" "${p[k + 4]}")
          if ((v == 38)); then fg=$rgb; else bg=$rgb; fi
          k=$((k + 4))
        fi
        k=$((k + 1))
      done
      continue
    fi
    CH[col]=$c FG[col]=$fg BG[col]=$bg BOLD[col]=$bold
    col=$((col + 1))
    i=$((i + 1))
  done
}

# expect_cell LINE COLUMN GLYPH FG BG [BOLD]: one terminal cell, 0-based
# pane coordinates; FG or BG "-" is not checked.
expect_cell() {
  local line="$1" col="$2" glyph="$3" fg="$4" bg="$5" bold="${6:-}"
  read_line "$line"
  local got_ch="${CH[col]:- }" got_fg="${FG[col]:-d}" got_bg="${BG[col]:-d}" got_bold="${BOLD[col]:-0}"
  local what="cell ($col, $line): got '$got_ch' fg $got_fg bg $got_bg bold $got_bold"
  [[ "$got_ch" == "$glyph" ]] || fail "$what, want glyph '$glyph'"
  [[ "$fg" == - || "$got_fg" == "$fg" ]] || fail "$what, want fg $fg"
  [[ "$bg" == - || "$got_bg" == "$bg" ]] || fail "$what, want bg $bg"
  [[ -z "$bold" || "$got_bold" == "$bold" ]] || fail "$what, want bold $bold"
}

# expect_text LINE COLUMN TEXT: the glyphs from that column on.
expect_text() {
  local line
  line=$(pane -S "$1" -E "$1")
  local got="${line:$2:${#3}}"
  [[ "$got" == "$3" ]] || fail "line $1 from column $2: got '$got', want '$3'"
}

# --- the test probe in the pane (tests/e2e/console_probe.cpp) ---

# start_probe MODE [TERM [ENV...]]: the probe in a fresh pane, with the
# environment settings ENV (NAME=VALUE), logging to $PROBE_LOG.
start_probe() {
  local mode="$1" term="${2:-tmux-256color}"
  shift $(($# < 2 ? $# : 2))
  [[ -x "$PROBE" ]] || fail "$PROBE not built"
  start_pane "env TERM=$term $* ZQ_PROBE_LOG=$WORK/probe.$BASHPID.$((RUN + 1)).log $PROBE $mode"
  PROBE_LOG="$WORK/probe.$BASHPID.$RUN.log"
}

# wait_log LINE [SECONDS]: until the probe has logged LINE.
wait_log() {
  poll "grep -qx -- $(printf %q "$1") '$PROBE_LOG' 2>/dev/null" "${2:-10}" || fail "probe log never got: $1"
}

# The keys the probe logged so far, one per line, without its other lines.
logged_keys() { grep -vE '^(pid|display|ready|exit|changed|idle|pause|click)' "$PROBE_LOG" || true; }
# The clicks the probe logged so far ("click COLUMN ROW").
logged_clicks() { grep -E '^click' "$PROBE_LOG" || true; }

# --- the game in the pane ---

# From the level question on: the level $1, the usual goal, confirmed;
# returns once the playfield is drawn.
choose_level() {
  wait_for "Level (1-8) ?"
  keys "$1"; wait_for "Goal Pattern ([R]andom / [U]sual) ?"
  keys u; wait_for "Is everything OK (y/n)?"
  keys y; wait_for "┌──"
}

# The first start screen, no instructions, then choose_level $1.
to_playfield() {
  wait_for "Do you want instructions ?"
  keys n
  choose_level "$1"
}

# Esc and Y: the game must end with 0 (within $1 seconds, default 10) and
# give the terminal back.
quit_game() {
  keys Escape; wait_for "Quit, are you sure ?"; keys Y
  local code
  code=$(wait_code "${1:-10}")
  [[ "$code" == 0 ]] || fail "exit code $code after quitting"
  check_terminal_restored
}

# --- the window under Xvfb ---

# Seconds to wait for anything on the screen: generous, for a machine whose
# every core is busy (the sanitizer build starts its window in seconds there).
WINDOW_TIMEOUT=${WINDOW_TIMEOUT:-60}
xvfb_pid=
game_pid=

need_window_tools() {
  local tool
  for tool in Xvfb xdotool xwininfo import convert; do
    command -v "$tool" >/dev/null ||
      fail "missing tool: $tool (install xvfb xdotool x11-utils imagemagick)"
  done
}

# xvfb_start [WxH]: a display of our own (1600 x 1000 unless asked),
# whatever number is free. -noreset: an X server resets when its last
# client leaves, and a program started while it does finds no display (the
# next window after a killed one, on a busy machine).
xvfb_start() {
  need_window_tools
  exec 7>"$WORK/display"
  Xvfb -displayfd 7 -screen 0 "${1:-1600x1000}x24" -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
  xvfb_pid=$!
  end_at_exit "$xvfb_pid"
  exec 7>&-
  poll "[[ -s '$WORK/display' ]]" 10 || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  DISPLAY=":$(head -n1 "$WORK/display")"
  export DISPLAY
}

# game_start ARGS...: the real window program (or $game_program), seeded,
# in the background; waits for its window ($wid). Output in $WORK/out and
# $WORK/err.
game_start() {
  (cd "$WORK" && exec env ZANQUILO_SEED=1 "${game_program:-$BUILD_DIR/zanquilo-window}" "$@") \
    >"$WORK/out" 2>"$WORK/err" &
  game_pid=$!
  end_at_exit "$game_pid"
  wid=
  _find_window() {
    wid=$(xdotool search --pid "$game_pid" --name '^Zanquilo$' 2>/dev/null | head -n1 || true)
    [[ -n "$wid" ]]
  }
  poll _find_window "$WINDOW_TIMEOUT" || fail "no window appeared: $(cat "$WORK/err")"
}

# game_start_managed ARGS...: game_start under a window manager; fails
# when the window manager has not mapped the window in time.
game_start_managed() {
  game_start "$@"
  _viewable() { xwininfo -id "$wid" 2>/dev/null | grep -q IsViewable; }
  poll _viewable "$WINDOW_TIMEOUT" || fail "the window manager never mapped the window"
}

# wm_restart: a fresh openbox on the display (the one before ended first),
# returned from as soon as it says it runs (_NET_SUPPORTING_WM_CHECK),
# checked far more often than poll does: a window mapped in the next
# moments is the one a window manager is most likely to lose.
wm_pid=
wm_restart() {
  command -v openbox >/dev/null || fail "missing tool: openbox (scripts/install-deps.sh --test)"
  if [[ -n "$wm_pid" ]]; then
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
  fi
  # An openbox killed leaves its mark on the root window.
  xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null
  openbox --sm-disable >>"$WORK/wm.log" 2>&1 &
  wm_pid=$!
  end_at_exit "$wm_pid"
  local deadline=$(($(date +%s) + WINDOW_TIMEOUT))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    (($(date +%s) < deadline)) || fail "openbox did not start: $(tail -n 3 "$WORK/wm.log")"
    sleep 0.002
  done
}

# start_after_wm ARGS...: the window program started just after a fresh
# openbox, its first screen awaited, then closed as the window manager's
# close button does. Sets start_result: "shown" (then closed with status
# 0), "hang" (no first screen in $WINDOW_TIMEOUT s; killed), or "status N"
# (closed, or ended by itself, with another status N).
start_after_wm() {
  wm_restart
  game_start "$@"
  _first_screen() { ! kill -0 "$game_pid" 2>/dev/null || { shot && layout && question_shown; }; }
  if ! poll _first_screen "$WINDOW_TIMEOUT"; then
    start_result=hang
    kill -KILL "$game_pid" 2>/dev/null
    game_wait_exit "$WINDOW_TIMEOUT"
    return
  fi
  kill -0 "$game_pid" 2>/dev/null && "$BUILD_DIR/tests/window_close" "$wid"
  game_wait_exit "$WINDOW_TIMEOUT" || kill -KILL "$game_pid" 2>/dev/null
  if [[ "$game_status" == 0 ]]; then start_result=shown; else start_result="status $game_status"; fi
}

# --- a Wayland desktop: weston nested in the Xvfb ---

weston_pid=
# weston_start SCALE WIDTH HEIGHT: a fresh weston in the Xvfb whose desktop
# is WIDTH x HEIGHT in its own units (its window SCALE times that, out_w x
# out_h), plain, with no panel; $wid is its window, which the shots are of,
# with the keyboard's focus; its clients find it as WAYLAND_DISPLAY=zq.
weston_start() {
  command -v weston >/dev/null || fail "missing tool: weston (scripts/install-deps.sh --test)"
  printf '[core]\nidle-time=0\n[shell]\nbackground-color=0xff203040\npanel-position=none\n' \
    >"$WORK/weston.ini"
  if [[ -n "$weston_pid" ]]; then
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
  fi
  export XDG_RUNTIME_DIR="$WORK/run.$1"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  weston --config="$WORK/weston.ini" --backend=x11-backend.so --use-pixman --socket=zq \
    --width="$2" --height="$3" --scale="$1" >"$WORK/weston.log" 2>&1 &
  weston_pid=$!
  end_at_exit "$weston_pid"
  wid=
  _weston_window() {
    [[ -S "$XDG_RUNTIME_DIR/zq" ]] &&
      wid=$(xdotool search --class '^Weston Compositor$' 2>/dev/null | head -n1) &&
      [[ -n "$wid" ]] && xwininfo -id "$wid" 2>/dev/null | grep -q IsViewable
  }
  poll _weston_window "$WINDOW_TIMEOUT" || fail "weston did not start: $(tail -n 5 "$WORK/weston.log")"
  # Keys go where X's focus is; weston gives them to its active window.
  xdotool windowfocus --sync "$wid"
  out_w=$(($2 * $1)) out_h=$(($3 * $1))
  sync_pointer
  park_pointer
}

# weston draws the pointer into its output, so the shots have it: it is
# kept in the top right corner, away from the cells the checks read.
park_pointer() { xdotool mousemove $((out_w - 2)) 1; }
# weston moves its pointer by the differences of X's, from where it
# thinks it was, and stops it at its output's edges: a move to one corner
# and then to the other brings the two together.
sync_pointer() {
  xdotool mousemove 0 0
  sleep 0.1
  xdotool mousemove $((out_w - 1)) $((out_h - 1))
  sleep 0.1
}
# game_wait_exit SECONDS: waits for the window program to end; sets
# game_status (or "timeout", returning 1).
game_wait_exit() {
  # A zombie is as good as gone; wait collects it.
  _gone() { ! kill -0 "$game_pid" 2>/dev/null || [[ "$(ps -o stat= -p "$game_pid" 2>/dev/null)" == Z* ]]; }
  if ! poll _gone "$1"; then
    game_status=timeout
    return 1
  fi
  game_status=0
  wait "$game_pid" || game_status=$?
  game_pid=
}

# The window's layout: the 640 x 400 screen as large as the window holds it
# with its shape, centred: pic_w x pic_h at (left, top); scale is its whole
# part (1 at least).
layout() {
  local geometry
  geometry=$(xwininfo -id "$wid")
  win_w=$(awk '/Width:/ { print $2 }' <<<"$geometry")
  win_h=$(awk '/Height:/ { print $2 }' <<<"$geometry")
  if ((win_w * 400 <= win_h * 640)); then
    pic_w=$win_w pic_h=$(((win_w * 400 + 320) / 640))
  else
    pic_h=$win_h pic_w=$(((win_h * 640 + 200) / 400))
  fi
  ((pic_w < 640 || pic_h < 400)) && pic_w=640 pic_h=400
  scale=$((pic_w / 640))
  ((scale < 1)) && scale=1
  left=$(((win_w - pic_w) / 2))
  top=$(((win_h - pic_h) / 2))
}

shot() { import -window "$wid" "$WORK/shot.png" 2>/dev/null; }

# cell_box COLUMNS COLUMN ROW [CELLS]: "WxH+X+Y" of that cell (and the next
# CELLS-1 of its row) in the window; at a scale that is not whole, less the
# pixel at each edge, where neighbours blend.
cell_box() {
  local columns=$1 column=$2 row=$3 cells=${4:-1} inset=0
  local cw=$((640 / columns))
  local x0=$((left + (column - 1) * cw * pic_w / 640)) x1=$((left + (column - 1 + cells) * cw * pic_w / 640))
  local y0=$((top + (row - 1) * 16 * pic_h / 400)) y1=$((top + row * 16 * pic_h / 400))
  ((pic_w % 640 != 0 || pic_h % 400 != 0)) && inset=1
  echo "$((x1 - x0 - 2 * inset))x$((y1 - y0 - 2 * inset))+$((x0 + inset))+$((y0 + inset))"
}

# cell_colours COLUMNS COLUMN ROW [CELLS]: the colours (hex RRGGBB, sorted)
# in that cell (and the next CELLS-1 cells of its row) of the last shot.
cell_colours() {
  convert "$WORK/shot.png" -crop "$(cell_box "$@")" +repage -format %c histogram:info:- |
    grep -o '#[0-9A-Fa-f]\{6\}' | tr -d '#' | tr a-f A-F | sort -u | tr '\n' ' ' | sed 's/ $//'
}

# has COLOURS WANTED...: every wanted colour is among them.
has() {
  local colours=$1
  shift
  local c
  for c in "$@"; do [[ " $colours " == *" $c "* ]] || return 1; done
}

# wait_until DESCRIPTION COMMAND...: new shots until the command succeeds;
# a soft failure (counted) when it never does.
wait_until() {
  local what=$1
  shift
  _shot_holds() { shot && layout && "$@"; }
  if poll "_shot_holds $(printf '%q ' "$@")" "$WINDOW_TIMEOUT"; then return 0; fi
  echo "FAIL [$CASE]: timed out waiting for $what"
  failures=$((failures + 1))
  return 1
}

key() { xdotool key --window "$wid" "$@"; }

# What the game's screens show, as the window draws them: the start screen's
# question and the level question in white, and the 40-column playfield's
# light blue field.
question_shown() { has "$(cell_colours 80 27 10)" FFFFFF; }
level_shown() { has "$(cell_colours 80 32 7)" FFFFFF; }
field_shown() { [[ "$(cell_colours 40 2 24)" == 5555FF ]]; }

# window_to_playfield [LEVEL]: from the first start screen in the window (no
# instructions) to the playfield of LEVEL (default 1), the usual goal; 1 when
# a step never showed.
window_to_playfield() {
  wait_until "the instructions question" question_shown || return 1
  key Return
  wait_until "the level question" level_shown || return 1
  key "${1:-1}"
  wait_until "the chosen level" eval 'has "$(cell_colours 80 27 9)" FFFF55' || return 1
  key u
  wait_until "the chosen goal" eval 'has "$(cell_colours 80 22 13)" FFFF55' || return 1
  key y
  wait_until "the playfield" eval 'field_shown && has "$(cell_colours 40 16 9)" FFFFFF 0000AA' || return 1
}

# window_blank: the 3 x 3 board's blank as "ROW COLUMN" in $blank: the one
# cell whose number is all blue (the hint blinks through blue for a
# moment: new shots until exactly one cell is, for at most 2 s).
_one_blank() {
  local r c found=()
  for r in 1 2 3; do
    for c in 1 2 3; do
      [[ "$(cell_colours 40 $((17 + 3 * (c - 1))) $((10 + 2 * (r - 1))) 2)" == 0000AA ]] && found+=("$r $c")
    done
  done
  ((${#found[@]} == 1)) && blank=${found[0]}
}
window_blank() { blank=; _one_blank || poll "shot && layout && _one_blank" 2; }
