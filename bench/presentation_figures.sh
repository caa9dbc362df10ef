#!/usr/bin/env bash
# Figures for the presentation in a real terminal (tmux, 100 x 30): for each
# screen wipe, and for the celebration of one praise text, the wall time
# against the sum of its pauses (their ratio) and the bytes written to the
# terminal, with sound off and on (SDL's dummy audio driver).
# Usage: bench/presentation_figures.sh [BUILD_DIR]
set -euo pipefail
BIN_DIR="${1:-build}"
BIN_DIR=$(cd "$BIN_DIR" && pwd)
PROBE="$BIN_DIR/tests/wipe_probe"
[[ -x "$PROBE" ]] || { echo "no $PROBE: build the target wipe_probe" >&2; exit 1; }
source "$(dirname "$0")/../tests/e2e/lib.bash"

# `script` sits between tmux and the probe and logs every byte it writes;
# the probe reads the log's size before and after each item.
start_pane "SDL_AUDIODRIVER=dummy script -q -f -c '$PROBE $E2E_DIR/result $E2E_DIR/typescript' $E2E_DIR/typescript"
wait_exit 120 >/dev/null
echo "terminal: tmux $(tmux -V | cut -d' ' -f2), TERM inside: $(tmux -L "$E2E_SOCK" show -gv default-terminal 2>/dev/null || echo '?')"
cat "$E2E_DIR/result"
