#!/usr/bin/env bash
# `make play` on a fresh clone: the wall time from the command to the first
# question on the screen, and what make printed before the game took the
# terminal (lines and bytes). The clone is of this repository at a commit
# (default HEAD), in a temporary directory; the game is quit at once.
# Usage: bench/play_from_clone.sh [COMMIT] [JOBS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(git -C "$here" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse "${1:-HEAD}")
jobs="${2:-$(nproc)}"
source "$here/../tests/e2e/lib.bash"

clone="$E2E_DIR/clone"
git clone -q --no-local "$repo" "$clone"
git -C "$clone" checkout -q "$commit"

# `script` logs every byte between make and the terminal, with timings.
start_pane "cd $clone && script -q -f -O $E2E_DIR/out -T $E2E_DIR/timing -c 'make play JOBS=$jobs ARGS=NoSound'"
t0=$(date +%s.%N)
wait_for "Do you want instructions ?" 900
t1=$(date +%s.%N)
keys n
choose_level 1
quit_game 20

python3 - "$E2E_DIR/out" "$t0" "$t1" <<'PY'
import sys
out = open(sys.argv[1], 'rb').read()
out = out[out.find(b'\n') + 1:]          # script's own header line
game = out.find(b'\x1b[?1049h')          # the game switches to the alternate screen
before = out[:game if game >= 0 else len(out)]
lines = before.count(b'\n')
print(f"make play on a fresh clone: {float(sys.argv[3]) - float(sys.argv[2]):.1f} s to the first question; "
      f"make printed {lines} lines ({len(before)} bytes) before the game")
PY
