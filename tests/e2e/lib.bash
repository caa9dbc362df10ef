# Shared helpers for the end-to-end scripts (named .bash so that it is not
# taken for a test itself): a private tmux server, bounded
# waits on what the pane shows. Source it; set BIN_DIR first.
set -euo pipefail

E2E_SOCK="zq-e2e-$$-$RANDOM"
E2E_DIR=$(mktemp -d)
trap 'tmux -L "$E2E_SOCK" kill-server 2>/dev/null || true; rm -rf "$E2E_DIR"' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- pane ---" >&2
  tmux -L "$E2E_SOCK" capture-pane -p -t e2e 2>/dev/null >&2 || true
  exit 1
}

# Starts a command in a fresh 100 x 30 pane. The wrapper records the exit
# code and the terminal settings before and after, then keeps the pane open
# so that what the program left on the normal screen can be read.
start_pane() {
  local cmd="$1"
  cat >"$E2E_DIR/run.sh" <<WRAP
stty -g >"$E2E_DIR/stty.before"
$cmd
echo \$? >"$E2E_DIR/code"
stty -g >"$E2E_DIR/stty.after"
exec sleep 600
WRAP
  tmux -L "$E2E_SOCK" -f /dev/null new-session -d -s e2e -x 100 -y 30 "bash $E2E_DIR/run.sh"
}

pane() { tmux -L "$E2E_SOCK" capture-pane -p -t e2e "$@"; }
keys() { tmux -L "$E2E_SOCK" send-keys -t e2e "$@"; }

# Waits (at most $2 seconds, default 10) until the pane, with spaces removed,
# contains the text $1 with spaces removed: 40-column screens show every
# character two terminal columns wide.
wait_for() {
  local want="${1// /}" limit="${2:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    if pane | tr -d ' ' | grep -qF -- "$want"; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for: $1"
}

wait_exit() {
  local limit="${1:-10}" i
  for ((i = 0; i < limit * 20; i++)); do
    [[ -s "$E2E_DIR/code" ]] && { cat "$E2E_DIR/code"; return 0; }
    sleep 0.05
  done
  fail "the program did not end"
}

check_terminal_restored() {
  [[ -s "$E2E_DIR/stty.after" ]] || fail "no stty after"
  cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" || fail "stty changed: $(cat "$E2E_DIR/stty.before") -> $(cat "$E2E_DIR/stty.after")"
  local cursor
  cursor=$(tmux -L "$E2E_SOCK" display -p -t e2e '#{cursor_flag}')
  [[ "$cursor" == 1 ]] || fail "cursor not visible after exit"
}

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
  code=$(wait_exit "${1:-10}")
  [[ "$code" == 0 ]] || fail "exit code $code after quitting"
  check_terminal_restored
}
