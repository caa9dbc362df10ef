#!/usr/bin/env bash
# The speaker at the ends of a program, through SDL's disk driver, and the
# window program's NoSound:
#   - a wipe that is the last thing a program does is heard to its end
#     (kinds 1 and 4 sound for exactly 220 and 400 ms), and each of its
#     tones is band-limited: nothing in it that is no harmonic of the tone
#     comes within 70 dB of its fundamental (kind 4 starts at 10 kHz, where
#     a plain square's aliases are 10 dB under), and no sample goes beyond
#     the speaker's level;
#   - the window program's quit wipe fades out before the device closes;
#   - with NoSound the window program leaves no trace in an empty HOME and
#     XDG_RUNTIME_DIR, with SDL asked for PulseAudio.
#   usage: sdl_speaker_window.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash" "$1"
set +e  # failures are counted by check; the script goes on
probe="$BUILD_DIR/tests/speaker_probe"
[[ -x "$probe" && -x "$BUILD_DIR/zanquilo-window" ]] || { echo "missing programs in $BUILD_DIR"; exit 1; }
command -v sox >/dev/null || { echo "sox is not installed"; exit 1; }

file_ms() { echo $(( $(stat -c %s "$1") / 96 )); }  # 48 kHz mono s16

for case in "1 220" "4 400"; do
  read -r kind sum <<<"$case"
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/wipe.raw" "$probe" wipe "$kind"
  "$probe" analyze "$WORK/wipe.raw" 48000 >"$WORK/tones.txt"
  check "wipe $kind: one run of tones ($(wc -l <"$WORK/tones.txt"))" test "$(wc -l <"$WORK/tones.txt")" = 1
  read -r _ start length _ <"$WORK/tones.txt"
  # Cut off, it would lack the latency and more (25 ms): no shorter than
  # its sum. A machine whose every core is busy may stretch it (a tone
  # starts late when the game runs late), so the other bound is loose.
  check "wipe $kind sounds its $sum ms to the end ($length)" \
    awk -v l="${length:-0}" -v s="$sum" 'BEGIN { exit !(l >= s - 2 && l <= s * 1.5) }'
  check "and silence follows it ($start + $length of $(file_ms "$WORK/wipe.raw") ms)" \
    awk -v s="${start:-0}" -v l="${length:-0}" -v f="$(file_ms "$WORK/wipe.raw")" 'BEGIN { exit !(s + l + 2 <= f) }'
  "$probe" purity "$WORK/wipe.raw" 48000 "$kind" >"$WORK/purity.txt"
  read -r _ worst _ < <(grep '^worst' "$WORK/purity.txt")
  check "wipe $kind: $(grep -c '^tone' "$WORK/purity.txt") tones read, no alias above -70 dB (worst ${worst:-?} dB)" \
    awk -v w="${worst:-0}" 'BEGIN { exit !(w <= -70) }'
  peak=$(sox -t raw -r 48000 -e signed -b 16 -c 1 -L "$WORK/wipe.raw" -n stat 2>&1 |
           awk '/Maximum amplitude/ { printf "%.0f", $3 * 32768 }')
  check "wipe $kind: no sample beyond the speaker's 6500 (peak ${peak:-?})" \
    awk -v p="${peak:-99999}" 'BEGIN { exit !(p <= 6500 && p >= 5500) }'
  [[ $kind == 4 ]] && check "the first, 10 kHz: $(head -n1 "$WORK/purity.txt")" \
    awk '/^tone/ { exit !($2 >= 10000 && $2 <= 10009 && $10 <= -70) }' "$WORK/purity.txt"
done

xvfb_start
quit() {
  key Escape
  wait_until "the quit question" eval 'has "$(cell_colours 40 10 1 20)" FFFF55 0000AA'
  key y
  game_wait_exit "$WINDOW_TIMEOUT"
  check "the game ends with code 0 (got $game_status)" test "$game_status" = 0
  check "with its farewell" grep -q "Thanks for playing Zanquilo." "$WORK/out"
}

# The quit wipe, sound on.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/end.raw"
game_start
window_to_playfield
quit
"$probe" analyze "$WORK/end.raw" 48000 >"$WORK/tones.txt"
read -r _ start length _ < <(tail -n1 "$WORK/tones.txt")
check "the quit wipe sounded ($length ms)" awk -v l="${length:-0}" 'BEGIN { exit !(l >= 200) }'
check "its last tone ends before the device closes ($start + $length of $(file_ms "$WORK/end.raw") ms)" \
  awk -v s="${start:-0}" -v l="${length:-0}" -v f="$(file_ms "$WORK/end.raw")" 'BEGIN { exit !(s + l + 2 <= f) }'
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE

# NoSound in an empty home.
home="$WORK/home"
mkdir "$home"
cat >"$WORK/traced" <<EOF
#!/bin/sh
exec env HOME="$home" XDG_RUNTIME_DIR="$home" SDL_AUDIODRIVER=pulseaudio "$BUILD_DIR/zanquilo-window" "\$@"
EOF
chmod +x "$WORK/traced"
game_program="$WORK/traced"
game_start NoSound
window_to_playfield
key Up Down Down
quit
check "NoSound leaves the empty home empty: $(cd "$home" && find . -mindepth 1 | head -5 | tr '\n' ' ')" \
  test -z "$(ls -A "$home")"
game_start
window_to_playfield
quit
check "with sound the sound library leaves traces there (the control)" test -n "$(ls -A "$home")"
exit $(( failures > 0 ))
