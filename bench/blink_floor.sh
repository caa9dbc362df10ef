#!/usr/bin/env bash
# The hint blink beside its floor. Terminal: the game blinking the hint on a
# 3 x 3 board (NoSound) and bench/bare_blink_terminal.c (one ppoll on standard
# input and a signal pipe, one 9-byte write per 20 ms step), each in a tmux
# pane of its own under `script`, both running at the same time and measured
# over the same seconds, ROUNDS times (which one starts first alternates);
# system calls per step by strace -c on both at once in one extra round.
# Window (when Xvfb is there): zanquilo-window blinking the same board and
# bench/bare_blink_x11.c (a poll, the events read, one XPutImage of a
# number's 64 x 32 pixels per step) under one Xvfb, ROUNDS windows of the same
# seconds. CPU from the threads' /proc/.../schedstat. Prints each round and
# the medians, the game's CPU over the bare program's, and the game's own
# time per step beyond the floor.
# Usage: bench/blink_floor.sh [BUILD_DIR] [SECONDS] [ROUNDS]
set -euo pipefail
SECS="${2:-10}"
ROUNDS="${3:-5}"
source "$(dirname "$0")/../tests/e2e/lib.bash" "${1:-build}"
BENCH_DIR=$(cd "$(dirname "$0")" && pwd)
BARE="$WORK/bare_blink_terminal"
cc -O2 -o "$BARE" "$BENCH_DIR/bare_blink_terminal.c" || fail "cannot build the bare program"

cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }

start_game() {
  start_pane "script -q -f -c 'env ZANQUILO_SEED=3 $GAME NoSound' $WORK/typescript.game.$1"
  to_playfield 1
  GAME_SOCK=$SOCK GAME_DIR=$PANE_DIR
  GAME_PID=$(pane_program_pid zanquilo)
}
start_bare() {
  start_pane "script -q -f -c '$BARE' $WORK/typescript.bare.$1"
  BARE_SOCK=$SOCK BARE_DIR=$PANE_DIR
  BARE_PID=$(pane_program_pid bare_blink_term)
}
stop_both() {
  SOCK=$GAME_SOCK PANE_DIR=$GAME_DIR
  quit_game
  SOCK=$BARE_SOCK PANE_DIR=$BARE_DIR
  keys q
  wait_code >/dev/null
}

game_cpu=() bare_cpu=()
for ((round = 1; round <= ROUNDS; ++round)); do
  CASE="round $round"
  if ((round % 2)); then start_game "$round"; start_bare "$round"; else start_bare "$round"; start_game "$round"; fi
  sleep 1  # both past their first screens
  g0=$(cpu_ns "$GAME_PID") b0=$(cpu_ns "$BARE_PID") s0=$(date +%s.%N)
  gb0=$(stat -c %s "$WORK/typescript.game.$round") bb0=$(stat -c %s "$WORK/typescript.bare.$round")
  sleep "$SECS"
  g1=$(cpu_ns "$GAME_PID") b1=$(cpu_ns "$BARE_PID") s1=$(date +%s.%N)
  gb1=$(stat -c %s "$WORK/typescript.game.$round") bb1=$(stat -c %s "$WORK/typescript.bare.$round")
  stop_both
  line=$(awk -v g="$((g1 - g0))" -v b="$((b1 - b0))" -v s0="$s0" -v s1="$s1" \
    -v gb="$((gb1 - gb0))" -v bb="$((bb1 - bb0))" 'BEGIN {
    wall = s1 - s0; steps = wall / 0.020
    printf "%.3f %.3f %.1f %.1f %.2f", 100 * g / 1e9 / wall, 100 * b / 1e9 / wall, gb / steps, bb / steps, (g - b) / 1e3 / steps }')
  read -r gc bc gbs bbs extra <<<"$line"
  printf 'round %d: game %.3f %% (%.1f bytes/step), bare %.3f %% (%.1f bytes/step), ratio %.2f, the game'"'"'s own %.1f us/step\n' \
    "$round" "$gc" "$gbs" "$bc" "$bbs" "$(awk -v g="$gc" -v b="$bc" 'BEGIN { print g / b }')" "$extra"
  game_cpu+=("$gc") bare_cpu+=("$bc")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
gm=$(median "${game_cpu[@]}") bm=$(median "${bare_cpu[@]}")
ratios=()
for ((i = 0; i < ROUNDS; ++i)); do ratios+=("$(awk -v g="${game_cpu[i]}" -v b="${bare_cpu[i]}" 'BEGIN { print g / b }')"); done
printf 'terminal, %d rounds of %d s side by side: game %.3f %%, bare %.3f %% of one core (medians); ratio per round median %.2f (min %.2f, max %.2f)\n' \
  "$ROUNDS" "$SECS" "$gm" "$bm" "$(median "${ratios[@]}")" \
  "$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)" "$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)"

CASE="system calls"
start_game s; start_bare s
sleep 1
strace -c -o "$WORK/strace.game" -p "$GAME_PID" & sg=$!
strace -c -o "$WORK/strace.bare" -p "$BARE_PID" & sb=$!
sleep 5
kill -INT "$sg" "$sb"; wait "$sg" "$sb" 2>/dev/null || true
stop_both
for who in game bare; do
  printf 'system calls, %s, 5 s: %s\n' "$who" \
    "$(awk '$NF ~ /^[a-z_0-9]+$/ && $4 ~ /^[0-9]+$/ && $NF != "total" { printf "%s %s, ", $NF, $4 }' "$WORK/strace.$who")"
done

if ! { command -v Xvfb >/dev/null && command -v xdotool >/dev/null; }; then
  echo "window: no Xvfb/xdotool, skipped"
  exit 0
fi
CASE="window"
cc -O2 -o "$WORK/bare_blink_x11" "$BENCH_DIR/bare_blink_x11.c" -lX11 || fail "cannot build the bare Xlib program"
threads_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
xvfb_start
game_start NoSound
wait_until "the instructions question" eval 'has "$(cell_colours 80 27 10)" FFFFFF' >/dev/null
key Return
wait_until "the level question" eval 'has "$(cell_colours 80 32 7)" FFFFFF' >/dev/null
key 1 u y
wait_until "the playfield" eval '[[ "$(cell_colours 40 2 24)" == 5555FF ]]' >/dev/null
"$WORK/bare_blink_x11" & bare_pid=$!
end_at_exit "$bare_pid"
sleep 1
game_cpu=() bare_cpu=() ratios=()
for ((round = 1; round <= ROUNDS; ++round)); do
  g0=$(threads_ns "$game_pid") b0=$(threads_ns "$bare_pid") x0=$(threads_ns "$xvfb_pid") t0=$(date +%s%N)
  sleep "$SECS"
  g1=$(threads_ns "$game_pid") b1=$(threads_ns "$bare_pid") x1=$(threads_ns "$xvfb_pid") t1=$(date +%s%N)
  line=$(awk -v g=$((g1 - g0)) -v b=$((b1 - b0)) -v x=$((x1 - x0)) -v ns=$((t1 - t0)) 'BEGIN {
    steps = ns / 20e6
    printf "%.3f %.3f %.3f %.2f %.2f", 100 * g / ns, 100 * b / ns, 100 * x / ns, g / b, (g - b) / 1e3 / steps }')
  read -r gc bc xc ratio extra <<<"$line"
  printf 'window round %d: game %.3f %%, bare Xlib %.3f %% (X server, both: %.3f %%), ratio %.2f, the game'"'"'s own %.1f us/step\n' \
    "$round" "$gc" "$bc" "$xc" "$ratio" "$extra"
  game_cpu+=("$gc") bare_cpu+=("$bc") ratios+=("$ratio")
done
printf 'window, %d windows of %d s side by side: game %.3f %%, bare %.3f %% of one core (medians); ratio median %.2f (min %.2f, max %.2f)\n' \
  "$ROUNDS" "$SECS" "$(median "${game_cpu[@]}")" "$(median "${bare_cpu[@]}")" "$(median "${ratios[@]}")" \
  "$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)" "$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)"
strace -c -f -o "$WORK/strace.window" -p "$game_pid" & sg=$!
strace -c -o "$WORK/strace.bare_x11" -p "$bare_pid" & sb=$!
sleep 5
kill -INT "$sg" "$sb"; wait "$sg" "$sb" 2>/dev/null || true
for who in window bare_x11; do
  printf 'system calls, %s, 5 s: %s\n' "$who" \
    "$(awk '$NF ~ /^[a-z_0-9]+$/ && $4 ~ /^[0-9]+$/ && $NF != "total" { printf "%s %s, ", $NF, $4 }' "$WORK/strace.$who")"
done
kill "$bare_pid" 2>/dev/null || true
"$BUILD_DIR/tests/window_close" "$wid" 2>/dev/null || kill "$game_pid"
game_wait_exit 5 || true
