#!/usr/bin/env bash
# clang-tidy with the project's checks (.clang-tidy) over every file the
# build compiles (its compile_commands.json), a few files at a time.
#   scripts/tidy.sh BUILD_DIR [JOBS]
set -euo pipefail
build=${1:?usage: scripts/tidy.sh BUILD_DIR [JOBS]}
jobs=${2:-6}
cd "$(dirname "$0")/.."
if ! out=$(run-clang-tidy -p "$build" -j "$jobs" -quiet 2>&1); then
  # Only the findings, each once (a header's come from every file that includes it).
  grep -E '(warning|error):' <<<"$out" | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2
  echo "clang-tidy: findings above" >&2
  exit 1
fi
echo "clang-tidy: clean"
