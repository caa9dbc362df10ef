#!/usr/bin/env bash
# The game's own tones through the window program and SDL's disk audio
# driver: each move clicks 125 Hz for 60 ms, and the playfield's wipe
# sounds before them.
#   usage: sdl_speaker_game.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash" "$1"
set +e  # failures are counted by check; the script goes on
probe="$BUILD_DIR/tests/speaker_probe"
command -v sox >/dev/null || { echo "sox is not installed"; exit 1; }
[[ -x "$probe" && -x "$BUILD_DIR/tests/window_close" ]] || { echo "missing programs in $BUILD_DIR"; exit 1; }


xvfb_start
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw"
game_start  # sound on
wait_until "the instructions question" eval 'has "$(cell_colours 80 27 10)" FFFFFF'
key Return
wait_until "the level question" eval 'has "$(cell_colours 80 32 7)" FFFFFF'
key 1 u y
wait_until "the playfield" eval '[[ "$(cell_colours 40 2 24)" == 5555FF ]]'
sleep 0.5
# Two moves that undo each other are legal wherever the blank is: one of
# Up and Down is, and its reverse then is too.
key Up
sleep 0.4
key Down
sleep 0.4
key Down
sleep 0.4
"$BUILD_DIR/tests/window_close" "$wid"
game_wait_exit "$WINDOW_TIMEOUT"
check "the game ends with code 0 (got $game_status)" test "$game_status" = 0

# The probe found the format: the speaker always asks SDL for 48 kHz mono s16.
"$probe" analyze "$WORK/audio.raw" 48000 >"$WORK/tones.txt"
cat "$WORK/tones.txt"
mapfile -t tones <"$WORK/tones.txt"
check "the wipe's sound and at least one tone of clicks" test "${#tones[@]}" -ge 2
sox -t raw -r 48000 -e signed -b 16 -c 1 -L "$WORK/audio.raw" "$WORK/audio.wav"
# A move whose key waited while the click before it sounded (a busy
# machine's game reads the keys late) clicks straight after it: the two
# are one tone of twice the length, each click still 60 ms to the frame.
clicks=0
for tone in "${tones[@]:1}"; do
  read -r _ start length _ <<<"$tone"
  n=$(awk -v l="$length" 'BEGIN { n = int(l / 60 + 0.5); print (n < 1 ? 1 : n) }')
  clicks=$((clicks + n))
  check "$n click(s) of 60 ms back to back ($length ms)" near "$length" $((60 * n)) 1
  f=$(sox "$WORK/audio.wav" -n trim "$(awk -v s="$start" 'BEGIN { print (s + 5) / 1000 }')" 0.05 \
        sinc -250 stat 2>&1 | awk '/Rough/ { print $3 }')
  check "at 125 Hz ($f)" near "$f" 125 6
done
check "two or three clicks, one a move ($clicks)" test "$clicks" -ge 2 -a "$clicks" -le 3
exit $(( failures > 0 ))
