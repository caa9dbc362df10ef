#!/usr/bin/env bash
# The speaker of the terminal program, in tmux:
#   - NoSound opens nothing: with HOME and XDG_RUNTIME_DIR in an empty folder
#     and SDL asked for PulseAudio, the folder is still empty after a game
#     (with sound on, or after F3, the sound library leaves its traces there);
#   - without a thread to spare (ulimit -u 1, as an unprivileged user) the
#     game runs silent and every way out still works;
#   - the last wipe's tones are heard to their end before the program ends
#     (SDL's disk driver).
#   usage: sdl_speaker_terminal.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash" "$1"
probe="$BUILD_DIR/tests/speaker_probe"
[[ -x "$GAME" && -x "$probe" ]] || fail "missing programs in $BUILD_DIR"

# Each case in a pane of its own; the one before is done with.
restart() { tm kill-server 2>/dev/null || true; }
# One move and back: one of Up and Down is legal wherever the blank is.
two_moves() { keys Up; sleep 0.2; keys Down; sleep 0.2; keys Down; sleep 0.2; }

# --- no trace ---
home="$WORK/home"
traced_game() {  # traced_game ARGS...: a game from start to quit in the empty home
  rm -rf "$home"
  mkdir "$home"
  start_pane "env HOME=$home XDG_RUNTIME_DIR=$home SDL_AUDIODRIVER=pulseaudio ZANQUILO_SEED=1 $GAME $*"
}

CASE="NoSound"
traced_game NoSound
to_playfield 1
two_moves
quit_game
[[ -z "$(ls -A "$home")" ]] || fail "the game left $(cd "$home" && find . -mindepth 1 | head -5)"
echo "ok: NoSound leaves the empty home empty"
restart

CASE="sound on (the control)"
traced_game
to_playfield 1
quit_game
[[ -n "$(ls -A "$home")" ]] || fail "the sound library left nothing: the case above proves nothing"
echo "ok: with sound the sound library leaves $(cd "$home" && find . -mindepth 1 | head -3 | tr '\n' ' ')"
restart

CASE="NoSound, then F3"
traced_game NoSound
to_playfield 1
sleep 0.3
[[ -z "$(ls -A "$home")" ]] || fail "traces before F3"
keys F3
two_moves
poll '[[ -n "$(ls -A "$home")" ]]' 2 || fail "the first click after F3 opened nothing"
quit_game
echo "ok: the first tone after F3 opens the sound system"
restart

# --- no thread to spare ---
# ulimit -u counts the processes and threads of the real user; root is
# exempt, so the game runs as nobody where this machine lets us.
limited=""
if [[ $(id -u) -ne 0 ]]; then
  limited="bash -c 'ulimit -u 1 && exec \"\$0\" \"\$@\"'"
elif command -v setpriv >/dev/null && id nobody >/dev/null 2>&1 &&
     setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups test -x "$GAME" 2>/dev/null &&
     [[ -z "$(pgrep -u nobody || true)" ]]; then
  limited="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups bash -c 'ulimit -u 1 && exec \"\$0\" \"\$@\"'"
fi
if [[ -z "$limited" ]]; then
  CASE="ulimit -u 1"
  skip "no unprivileged user can run $GAME here, or nobody already runs processes"
else
  for way in C-c TERM; do
    CASE="ulimit -u 1, sound on, $way"
    # LeakSanitizer needs a thread of its own at exit (sanitizer build).
    start_pane "$limited env ASAN_OPTIONS=detect_leaks=0 ZANQUILO_SEED=1 $GAME"
    to_playfield 1  # the set-up wipe asked for its tones
    pid=$(pane_program_pid zanquilo)
    threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
    [[ "$threads" == 1 ]] || fail "$threads threads: the limit did not hold, the case proves nothing"
    before=$(pane | tr -cd '0-9')
    two_moves
    [[ "$(pane | tr -cd '0-9')" != "$before" ]] || fail "the moves did not show"
    tm resize-window -t p -x 120 -y 40
    wait_for "┌──" 5
    if [[ $way == C-c ]]; then
      keys C-c
      want=255
    else
      kill -TERM "$pid"
      want=143
    fi
    code=$(wait_code 5)
    [[ "$code" == "$want" ]] || fail "exit code $code, want $want"
    check_terminal_restored
    echo "ok: $CASE: one thread, moves and resizes shown, exit code $code, the terminal given back"
    restart
  done
fi

# --- the last wipe ---
CASE="the quit wipe through the disk driver"
start_pane "env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$WORK/end.raw ZANQUILO_SEED=1 $GAME"
to_playfield 1
quit_game
"$probe" analyze "$WORK/end.raw" 48000 >"$WORK/tones.txt"
read -r _ start length _ < <(tail -n1 "$WORK/tones.txt")
[[ -n "${length:-}" ]] || fail "no tone in the file"
file_ms=$(( $(stat -c %s "$WORK/end.raw") / 96 ))
awk -v s="$start" -v l="$length" -v f="$file_ms" 'BEGIN { exit !(s + l + 2 <= f) }' ||
  fail "the last tone ($start + $length ms) runs to the end of the file ($file_ms ms): cut off"
echo "ok: $CASE: the last tone ends at $(awk -v s="$start" -v l="$length" 'BEGIN { print s + l }') ms, silence after it up to $file_ms ms"
echo "sdl_speaker_terminal: ok"
finish
