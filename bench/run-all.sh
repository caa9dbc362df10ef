#!/usr/bin/env bash
# Every figure of bench/README.md, one after another. Usage: bench/run-all.sh [BUILD_DIR]
# The build should be a release build (the default RelWithDebInfo is fine).
set -uo pipefail
BUILD="${1:-build}"
here=$(dirname "$0")
cmake --build "$BUILD" --target round_setup solver_search solver_table complete_planner_figures console_probe wipe_probe zanquilo >/dev/null
run() { echo "== $*"; "$@" || echo "(failed: $*)"; echo; }
run "$BUILD/bench/round_setup"
run "$BUILD/bench/solver_search" --benchmark_min_time=0.5
run "$BUILD/bench/solver_table" --boards 200 --limit 1000000 --threads "$(nproc)"
run "$BUILD/bench/complete_planner_figures" --boards 200 --korf
run bash "$here/terminal_figures.sh" "$BUILD"
run bash "$here/blink_figures.sh" "$BUILD" 10
run bash "$here/response_figures.sh" "$BUILD"
run bash "$here/full_speed_figures.sh" "$BUILD" 10
run bash "$here/presentation_figures.sh" "$BUILD"
[[ -f "$here/window_figures.sh" ]] && run bash "$here/window_figures.sh" "$BUILD"
run bash "$here/speaker_alias_figures.sh" "$BUILD"
[[ -f "$BUILD/web/zanquilo.wasm" ]] && run /usr/bin/python3 "$here/web_figures.py" "$BUILD/web"
[[ -f "$BUILD/web/zanquilo.wasm" ]] && run /usr/bin/python3 "$here/web_phone_figures.py" "$BUILD/web"
[[ -f "$BUILD/web/zanquilo.wasm" ]] && run /usr/bin/python3 "$here/web_load_figures.py" "$BUILD/web"
echo "The long soak (sanitizer build): bench/soak.sh"
