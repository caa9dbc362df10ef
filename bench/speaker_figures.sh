#!/usr/bin/env bash
# Figures for the speaker:
#   - how long OpenSpeaker() takes with the default driver (silent when the
#     machine has no audio) and with SDL's disk driver,
#   - how exactly tone lengths come out through the disk driver, over a few
#     runs of the probe's sequence (300 ms, 300 ms with a change of
#     frequency inside, 5 ms).
# Not a test: it prints numbers, never fails on one.
#   usage: bench/speaker_figures.sh [BUILD_DIR] [RUNS]
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-5}
probe="$build/tests/speaker_probe"
[[ -x "$probe" ]] || { echo "missing $probe (build the tests)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "default driver:  $("$probe" open)"
echo "disk driver:     $(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/open.raw" "$probe" open)"
for ((run = 1; run <= runs; run++)); do
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" "$probe" play >/dev/null
  "$probe" analyze "$work/out.raw" 48000
done | awk '
  $1 == "tone" { n = (n % 3) + 1; want = (n == 3) ? 5 : 300; err = $3 - want;
                 if (err < 0) err = -err; sum[n] += err; if (err > worst[n]) worst[n] = err; count[n]++ }
  END { names[1] = "300 ms tone"; names[2] = "300 ms, frequency change"; names[3] = "5 ms tone";
        for (i = 1; i <= 3; i++)
          printf "%-26s mean error %.3f ms, worst %.3f ms over %d runs\n", names[i], sum[i] / count[i], worst[i], count[i] }'
