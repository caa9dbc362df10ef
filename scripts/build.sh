#!/usr/bin/env bash
# Configures a build directory and builds targets in it. On a terminal the
# build shows as one progress line; compiler messages and errors show as
# they are, make's own chatter not at all.
#   scripts/build.sh [--emscripten] BUILD_DIR JOBS [cmake -D options...] -- [targets...]
# (--emscripten: the page, configured through emcmake.)
set -euo pipefail
configure=(cmake)
what=""
if [[ "${1:-}" == "--emscripten" ]]; then
  # Debian's emscripten runs its tools on a node that does not look in
  # /usr/share/nodejs, where Debian keeps acorn.
  export NODE_PATH=/usr/share/nodejs
  configure=(emcmake cmake)
  what="the page"
  shift
fi
build="$1" jobs="$2"
shift 2
options=()
while [[ $# -gt 0 && "$1" != "--" ]]; do options+=("$1"); shift; done
[[ $# -gt 0 ]] && shift
targets=("$@")

if [[ "${configure[0]}" == emcmake ]]; then
  # emcmake tells its command line: the log is shown only if it fails.
  mkdir -p "$build"
  "${configure[@]}" -S . -B "$build" "${options[@]}" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; exit 1; }
else
  cmake -S . -B "$build" "${options[@]}" >/dev/null
fi
args=(--build "$build" -j "$jobs")
[[ ${#targets[@]} -gt 0 ]] && args+=(--target "${targets[@]}")
[[ -n "$what" ]] || what="${targets[*]:-everything}"

# "[ 42%] Building CXX object ..." becomes the percentage on one line (on a
# terminal) or nothing (in a log); make's "Entering directory" and "Error"
# lines go; everything else, the compiler's messages first, stays.
progress() {
  if [[ -t 1 ]]; then
    awk -v what="$what" '
      /^\[ *[0-9]+%\]/ { match($0, /[0-9]+%/)
                         printf "\r\033[Kbuilding %s: %s", what, substr($0, RSTART, RLENGTH)
                         fflush(); next }
      /^g?make(\[[0-9]+\])?: / || /^Consolidate compiler generated/ { next }
      { printf "\r\033[K%s\n", $0; fflush() }
      END { printf "\r\033[K"; fflush() }'
  else
    awk '/^\[ *[0-9]+%\]/ || /^g?make(\[[0-9]+\])?: / || /^Consolidate compiler generated/ { next }
         { print; fflush() }'
  fi
}

set +e
cmake "${args[@]}" 2>&1 | progress
status=${PIPESTATUS[0]}
set -e
if [[ $status -ne 0 ]]; then
  echo "build of $what in $build failed" >&2
  exit "$status"
fi
