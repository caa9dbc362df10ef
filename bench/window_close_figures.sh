#!/usr/bin/env bash
# The window closed many times while every core is busy: each close in one
# of the ways a user or another program closes it (the window manager's
# delete, Alt+F4 under a window manager, another program destroying the
# window, xkill, SIGTERM, SIGHUP, SIGINT), at the start screen or on the
# playfield, and every exit status each way gave, with any line on standard
# error that is not the way's own. Not a test: it prints what happened.
#   usage: [WAYS="destroy xkill"] bench/window_close_figures.sh [BUILD_DIR] [CLOSES] [LOAD]
# LOAD processes of `yes` (default: one a core) run beside it.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tests/e2e/lib.bash" "${1:-$here/build}"
set +e
closes=${2:-200}
load=${3:-$(nproc)}
closer="$BUILD_DIR/tests/window_close"
[[ -x "$BUILD_DIR/zanquilo-window" && -x "$closer" ]] || { echo "missing programs in $BUILD_DIR"; exit 1; }
command -v openbox >/dev/null || { echo "missing tool: openbox"; exit 1; }

for ((i = 0; i < load; i++)); do
  yes >/dev/null &
  end_at_exit $!
done
xvfb_start
openbox --sm-disable >"$WORK/wm.log" 2>&1 &
end_at_exit $!
poll "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" "$WINDOW_TIMEOUT" ||
  { echo "no window manager"; exit 1; }

read -r -a ways <<<"${WAYS:-delete alt+F4 destroy xkill TERM HUP INT}"
: >"$WORK/results"
for ((n = 0; n < closes; n++)); do
  way=${ways[n % ${#ways[@]}]}
  phase=start
  ((n / ${#ways[@]} % 2)) && phase=play
  failures=0
  game_start NoSound
  if [[ $phase == play ]]; then window_to_playfield; else wait_until "the start screen" question_shown; fi
  if ((failures > 0)); then
    echo "$way $phase never-shown" >>"$WORK/results"
    kill -9 "$game_pid" 2>/dev/null
    game_wait_exit "$WINDOW_TIMEOUT"
    continue
  fi
  case "$way" in
    delete) "$closer" "$wid" ;;
    alt+F4) xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool key --clearmodifiers alt+F4 ;;
    destroy) "$closer" --destroy "$wid" ;;
    xkill) "$closer" --kill "$wid" ;;
    *) kill -"$way" "$game_pid" ;;
  esac
  game_wait_exit "$WINDOW_TIMEOUT" || kill -9 "$game_pid" 2>/dev/null
  # Standard error beyond the one line of the ways that are errors.
  extra=$(grep -v '^zanquilo-window: the \(window was destroyed by another program\|connection to the display was lost\)' "$WORK/err" | head -c 200 | tr '\n' '|')
  echo "$way $phase $game_status ${extra:+stderr:$extra}" >>"$WORK/results"
done
echo "$closes closes with $load busy processes beside them (way, phase, exit status: count):"
sort "$WORK/results" | uniq -c | sort -k2,2 -k3,3
