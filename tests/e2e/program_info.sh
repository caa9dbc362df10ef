#!/usr/bin/env bash
# --version and --help of every program the build makes (programs.txt): the
# answer on standard output, exit status 0, the terminal's modes untouched
# (in tmux, stty -g before and after), and the window program opens no
# window (it answers with no display at all). Any other word, even one close
# to them, is the game's and is ignored: the game starts. The version
# printed is the project's, and the Debian changelog names the same one.
source "$(dirname "$0")/lib.bash" "$1"
SOURCE_DIR=$(cd "${2:?usage: program_info.sh BUILD_DIR SOURCE_DIR}" && pwd)
[[ -x "$GAME" ]] || fail "$GAME not built"

CASE="one version"
version=$(sed -n 's/^project(zanquilo VERSION \([0-9][0-9.]*\).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
[[ -n "$version" ]] || fail "no VERSION in the project() line of CMakeLists.txt"
# "zanquilo (2.0-1) unstable; urgency=medium": the upstream part, before the last -.
packaged=$(sed -n '1s/^zanquilo (\(.*\)) .*/\1/p' "$SOURCE_DIR/debian/changelog")
check "debian/changelog's version ($packaged) is the project's ($version) with a Debian revision" \
  test "${packaged%-*}" == "$version" -a "$packaged" != "$version"

# Every program the build makes (CMakeLists.txt's zq_program).
[[ -s "$BUILD_DIR/programs.txt" ]] || fail "no programs.txt in $BUILD_DIR: configure the build"
programs=()
while read -r name; do
  [[ -x "$BUILD_DIR/$name" ]] || fail "$name not built"
  programs+=("$BUILD_DIR/$name")
done <"$BUILD_DIR/programs.txt"

# word in the command line | the first line of the answer (%s: the program)
ANSWERS=$(
  cat <<'TABLE'
--version                   %s VERSION
--help                      Usage: %s [NoSound] [Practice]
Practice --help NoSound     Usage: %s [NoSound] [Practice]
--version --help            %s VERSION
TABLE
)

# (A run of spaces to two: more than ${//} can match.)
# shellcheck disable=SC2001
for program in "${programs[@]}"; do
  name=$(basename "$program")
  while read -r line; do
    words=${line%%  *}
    # shellcheck disable=SC2059
    want=$(printf "${line##*  }" "$name")
    want=${want/VERSION/$version}
    CASE="$name $words (in tmux)"
    answer="$WORK/answer.$((RUN + 1))"
    start_pane "$program $words >'$answer.out' 2>'$answer.err'" "export TERM=tmux-256color"
    code=$(wait_code 10)
    check "exit status 0 (got $code)" test "$code" == 0
    check "prints '$want' first (got '$(head -n1 "$answer.out")')" \
      test "$(head -n1 "$answer.out")" == "$want"
    check "nothing on standard error" test ! -s "$answer.err"
    check_terminal_restored
    check "the pane shows nothing of the game" \
      test -z "$(pane | grep -F -e 'instructions' -e 'ZANQUILO' || true)"
  done <<<"$(sed 's/   */  /' <<<"$ANSWERS")"

  CASE="$name --help without a terminal or a display"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY TERM=dumb "$program" --help </dev/null 2>&1)
  code=$?
  check "exit status 0 (got $code)" test "$code" == 0
  check "every line of the usage fits 80 columns" test -z "$(awk 'length > 80' <<<"$out")"
  for word in NoSound Practice --help --version "zanquilo(6)"; do
    check "the usage names $word" grep -qF -- "$word" <<<"$out"
  done
done

# Words that only look like the two: the game takes them, and ignores them.
for words in --Version -v --help=yes "NoSound -h"; do
  CASE="zanquilo $words"
  start_pane "env ZANQUILO_SEED=3 TERM=tmux-256color $GAME $words 2>/dev/null"
  to_playfield 1
  quit_game
done
exit $((failures > 0))
