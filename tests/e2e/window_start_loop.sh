#!/usr/bin/env bash
# The window's start where a window manager is most likely to lose it: 30
# starts, each just after a fresh openbox has said it runs, beside one busy
# process a core. Each start's first screen must be seen, and the window
# then closed with status 0: none may hang unmapped.
#   usage: window_start_loop.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash" "$1"
set +e
[[ -x "$BUILD_DIR/zanquilo-window" && -x "$BUILD_DIR/tests/window_close" ]] ||
  { echo "missing programs in $BUILD_DIR"; exit 1; }
command -v openbox >/dev/null || { echo "missing tool: openbox (scripts/install-deps.sh --test)"; exit 77; }
starts=${STARTS:-30}

xvfb_start
for ((i = 0; i < $(nproc); i++)); do
  yes >/dev/null &
  end_at_exit $!
done
hangs=0 others=0
for ((n = 1; n <= starts; n++)); do
  CASE="start $n"
  start_after_wm NoSound
  case "$start_result" in
    shown) ;;
    hang) hangs=$((hangs + 1)); echo "FAIL [$CASE]: no first screen in $WINDOW_TIMEOUT s: $(head -c 300 "$WORK/err")" ;;
    *) others=$((others + 1)); echo "FAIL [$CASE]: $start_result: $(head -c 300 "$WORK/err")" ;;
  esac
done
check "$starts starts after a fresh window manager: $hangs hung" test "$hangs" = 0
check "and every other one shown and closed with status 0 ($others not)" test "$others" = 0
exit $((failures > 0))
