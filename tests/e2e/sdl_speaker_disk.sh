#!/usr/bin/env bash
# The speaker through SDL's disk audio driver: a known tone sequence is played
# by the real OpenSpeaker(), written to a raw file by SDL, converted with sox
# and checked for the tones' frequencies and lengths.
#   usage: sdl_speaker_disk.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash" "$1"
probe="$BUILD_DIR/tests/speaker_probe"
command -v sox >/dev/null || fail "sox is not installed"
[[ -x "$probe" ]] || fail "missing $probe"

# The probe prints the obtained device format, e.g. "disk 48000 Hz s16le 1 ch 240 frames".
format=$(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/out.raw" "$probe" play)
echo "device: $format"
read -r driver rate _ sample channels _ <<<"$format"
check "the disk driver was used" test "$driver" = disk
[[ "$sample" =~ ^([sf])([0-9]+)(le|be)$ ]] || { echo "FAIL: unknown sample format $sample"; exit 1; }
encoding=signed; [[ ${BASH_REMATCH[1]} == f ]] && encoding=floating-point
bits=${BASH_REMATCH[2]}
endian=-L; [[ ${BASH_REMATCH[3]} == be ]] && endian=-B
check "SDL wrote audio" test -s "$WORK/out.raw"

# Whatever SDL wrote, analyse it as 48 kHz mono signed 16-bit.
sox -t raw -r "$rate" -e "$encoding" -b "$bits" -c "$channels" "$endian" "$WORK/out.raw" \
    -t raw -r 48000 -e signed -b 16 -c 1 -L "$WORK/norm.raw"
sox -t raw -r 48000 -e signed -b 16 -c 1 -L "$WORK/norm.raw" "$WORK/norm.wav"
"$probe" analyze "$WORK/norm.raw" 48000 >"$WORK/tones.txt"
cat "$WORK/tones.txt"

# Played: 440 Hz 300 ms, 200 ms silence, 1000 Hz 200 ms straight into
# 2000 Hz 100 ms, 100 ms silence, 3000 Hz 5 ms.
mapfile -t tones <"$WORK/tones.txt"
check "three separate tones (the change of frequency leaves no gap)" test "${#tones[@]}" -eq 3
[[ ${#tones[@]} -eq 3 ]] || exit 1
read -r _ start1 len1 _ <<<"${tones[0]}"
read -r _ start2 len2 _ <<<"${tones[1]}"
read -r _ _ len3 _ <<<"${tones[2]}"
check "first tone lasts 300 ms ($len1)" near "$len1" 300 3
check "second tone lasts 300 ms ($len2)" near "$len2" 300 3
# The speaker's clock follows the device's only between tones, unless the
# device drifts far from the console's clock (its buffers late on a busy
# machine): then by up to 2 frames at each buffer a tone spans. A 5 ms tone
# spans one buffer's start at most: a frame of rounding and those 2.
buffer_frames=$(awk '{ print $(NF - 1) }' <<<"$format")
short_tone=$(awk -v b="$buffer_frames" 'BEGIN { n = int((240 + b - 1) / b); print (1 + 2 * n) / 48 }')
check "the 5 ms tone lasts 5 ms to $short_tone ms ($len3)" near "$len3" 5 "$short_tone"

# sox's rough frequency, on the fundamental (a square wave's harmonics would
# mislead it), in the middle of each part.
rough() {  # rough START_MS LENGTH_MS CUTOFF_HZ
  sox "$WORK/norm.wav" -n trim "$(awk -v s="$1" 'BEGIN { print s / 1000 }')" \
      "$(awk -v l="$2" 'BEGIN { print l / 1000 }')" sinc -"$3" stat 2>&1 |
    awk '/Rough/ { print $3 }'
}
f1=$(rough "$(awk -v s="$start1" 'BEGIN { print s + 50 }')" 200 880)
f2=$(rough "$(awk -v s="$start2" 'BEGIN { print s + 30 }')" 140 2000)
f3=$(rough "$(awk -v s="$start2" 'BEGIN { print s + 215 }')" 70 4000)
check "440 Hz ($f1)" near "$f1" 440 9
check "1000 Hz ($f2)" near "$f2" 1000 20
check "2000 Hz ($f3)" near "$f3" 2000 40
peak=$(sox "$WORK/norm.wav" -n trim "$(awk -v s="$start1" -v l="$len1" 'BEGIN { print (s + l + 10) / 1000 }')" \
           0.1 stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
check "silence between the tones ($peak)" near "$peak" 0 0.001

# After a second of silence the device is closed; the next tone opens it
# again (SDL's disk driver starts its file anew) and keeps its length.
state=$(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/again.raw" "$probe" silence)
check "the device is closed in a long silence ($state)" test "$state" = closed
"$probe" analyze "$WORK/again.raw" 48000 >"$WORK/again.txt"
cat "$WORK/again.txt"
check "the file holds the tone after the silence" test "$(wc -l <"$WORK/again.txt")" -eq 1
read -r _ start4 len4 _ <"$WORK/again.txt"
check "the first tone after the silence lasts 5 ms to $short_tone ms ($len4 ms, 240 frames = 5.00)" \
  near "${len4:-0}" 5 "$short_tone"
check "and it starts within 40 ms of the device opening again ($start4 ms)" near "${start4:-99}" 0 40

# No audio device at all: still a speaker, silently, and nothing on stderr.
SDL_AUDIODRIVER=nosuchdriver "$probe" play >"$WORK/silent.txt" 2>"$WORK/silent.err"
check "no device gives a silent speaker" grep -qx silent "$WORK/silent.txt"
check "and no messages" test ! -s "$WORK/silent.err"
exit $((failures > 0))
