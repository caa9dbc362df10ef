# Helpers for the terminal back end's end-to-end scripts (console_*.sh):
# a private tmux server, a pane of fixed size running the probe under a
# wrapper that records exit code and terminal settings, bounded polling, and
# a reader for `capture-pane -e` that tells each column's glyph and colours.
# Source it with the build directory as $1.
set -euo pipefail
export LC_ALL=C.UTF-8

BUILD_DIR=$(cd "${1:?usage: script BUILD_DIR [SOURCE_DIR]}" && pwd)
PROBE="$BUILD_DIR/tests/console_probe"
GAME="$BUILD_DIR/zanquilo"
[[ -x "$PROBE" ]] || { echo "FAIL: $PROBE not built" >&2; exit 1; }

# One tmux server per pane run (zq<pid>.<n>): a new server never races the
# shutdown of the one before.
RUN=0
SOCK="zq$$.$RUN"
WORK=$(mktemp -d)
LOG="$WORK/probe.log"
CURRENT="setup"
trap 'tmux -L "$SOCK" kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT

# The screen's top-left corner in the 100 x 30 pane, 0-based: an 80 x 25
# screen centred.
LEFT=10
TOP=2

tm() { tmux -L "$SOCK" "$@"; }
pane() { tm capture-pane -p -t p "$@"; }
keys() { tm send-keys -t p "$@"; }
pane_info() { tm display -p -t p "$1"; }

fail() {
  echo "FAIL [$CURRENT]: $*" >&2
  echo "--- pane ---" >&2
  pane 2>/dev/null >&2 || true
  echo "--- probe log ---" >&2
  cat "$LOG" >&2 2>/dev/null || true
  exit 1
}

# Runs a command line in a fresh pane. The wrapper saves `stty -g` before and
# after and the exit status, then keeps the pane open so that the normal
# screen can be read after the program is gone.
start_pane() {
  tm kill-server 2>/dev/null || true
  RUN=$((RUN + 1))
  SOCK="zq$$.$RUN"
  rm -f "$LOG" "$WORK"/stty.* "$WORK/code"
  cat >"$WORK/run.sh" <<WRAP
ulimit -c 0
stty -g >"$WORK/stty.before"
$1
echo \$? >"$WORK/code.tmp"
stty -g >"$WORK/stty.after"
mv "$WORK/code.tmp" "$WORK/code"
exec sleep 600
WRAP
  tm -f /dev/null new-session -d -s p -x 100 -y 30 "bash $WORK/run.sh"
  tm set-option -g status off >/dev/null
}

# The probe in a pane: start_probe MODE [TERM].
start_probe() {
  local mode="$1" term="${2:-tmux-256color}"
  start_pane "env TERM=$term ZQ_PROBE_LOG=$LOG $PROBE $mode"
}

# Bounded polling: a condition is retried every 20 ms for at most $2 s.
poll() {
  local condition="$1" limit="${2:-10}" i
  for ((i = 0; i < limit * 50; i++)); do
    if eval "$condition"; then return 0; fi
    sleep 0.02
  done
  return 1
}

wait_log() { poll "grep -qx -- '$1' '$LOG' 2>/dev/null" "${2:-10}" || fail "probe log never got: $1"; }
wait_pane() { poll "pane | grep -qF -- '$1'" "${2:-10}" || fail "pane never showed: $1"; }
wait_code() {
  poll "[[ -s '$WORK/code' ]]" "${1:-10}" || fail "the program did not end"
  cat "$WORK/code"
}

# Keys logged so far, one per line, without the probe's other lines.
logged_keys() { grep -vE '^(pid|display|ready|exit|changed|idle|pause)' "$LOG" || true; }

# After every way out: settings as before, cursor visible, normal screen.
check_terminal_restored() {
  poll "[[ -s '$WORK/stty.after' ]]" 5 || fail "the wrapper did not reach stty"
  cmp -s "$WORK/stty.before" "$WORK/stty.after" ||
    fail "stty -g changed: $(cat "$WORK/stty.before") -> $(cat "$WORK/stty.after")"
  [[ "$(pane_info '#{cursor_flag}')" == 1 ]] || fail "cursor not visible after exit"
  [[ "$(pane_info '#{alternate_on}')" == 0 ]] || fail "still on the alternate screen after exit"
}

# Reads pane line $1 (0-based) with colours into CH[], FG[], BG[], BOLD[],
# one entry per terminal column. Colours are numbers 0-255, or d for the
# terminal's default.
read_line() {
  local text
  text=$(pane -e -N -S "$1" -E "$1")  # -N: trailing blanks too, they have colours
  CH=() FG=() BG=() BOLD=()
  local fg=d bg=d bold=0 col=0 i=0 n=${#text} c params
  while ((i < n)); do
    c=${text:i:1}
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
