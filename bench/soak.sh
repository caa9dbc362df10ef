#!/usr/bin/env bash
# 10^6 random keys through whole games, built with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer. Usage: bench/soak.sh [KEYS] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
make --no-print-directory build-asan >/dev/null
time ASAN_OPTIONS=detect_leaks=1 build-asan/tests/zanquilo-soak "${1:-1000000}" "${2:-1}"
