#!/usr/bin/env bash
# How many window starts hang where a window manager is most likely to
# lose the window: each start just after a fresh openbox has said it runs,
# beside one busy process a core (as tests/e2e/window_start_loop.sh, more
# times). Not a test: it prints what each start gave.
#   usage: bench/window_start_figures.sh [BUILD_DIR] [STARTS] [LOAD]
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tests/e2e/lib.bash" "${1:-$here/build}"
set +e
starts=${2:-200}
load=${3:-$(nproc)}
[[ -x "$BUILD_DIR/zanquilo-window" && -x "$BUILD_DIR/tests/window_close" ]] ||
  { echo "missing programs in $BUILD_DIR"; exit 1; }

xvfb_start
for ((i = 0; i < load; i++)); do
  yes >/dev/null &
  end_at_exit $!
done
: >"$WORK/results"
begin=$(date +%s)
for ((n = 1; n <= starts; n++)); do
  start_after_wm NoSound
  echo "$start_result" >>"$WORK/results"
  [[ "$start_result" == shown ]] || echo "start $n: $start_result $(head -c 200 "$WORK/err")"
done
echo "$starts starts, each just after a fresh openbox, $load busy processes beside them," \
  "$(($(date +%s) - begin)) s (result: count):"
sort "$WORK/results" | uniq -c
