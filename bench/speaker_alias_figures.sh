#!/usr/bin/env bash
# Figures for the band-limited speaker against the plain square wave of an
# earlier commit (BEFORE), in the same run:
#   - for every tone the game sounds (and a few at the edges), at 48 and
#     44.1 kHz: the strongest component of a steady second that is no
#     harmonic of the tone, in dB under its fundamental, before and after;
#     the fundamental's amplitude and the peak after; the generator's time
#     per second of sound, before and after (bench/speaker/tone_purity.cpp,
#     built against each version of backends/shared/tone/);
#   - the CPU of the speaker's threads while a wipe plays on an open device
#     (SDL's dummy driver, whose thread runs as a card's would), before and
#     after, the two builds by turns (the probe's wipe-cpu, built in a copy
#     of BEFORE's tree for the figure before).
# Not a test: it prints numbers, never fails on one.
#   usage: bench/speaker_alias_figures.sh [BUILD_DIR] [BEFORE] [RUNS]
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
before=${2:-fe89c30}  # the last commit with the plain square wave
runs=${3:-5}
cache="$build/bench-speaker/$before"
after_probe="$build/tests/speaker_probe"
[[ -x "$after_probe" ]] || { echo "missing $after_probe (build the tests)"; exit 1; }
mkdir -p "$cache"

if [[ ! -d "$cache/tree" ]]; then
  mkdir -p "$cache/tree.new"
  git -C "$here" archive "$before" | tar -x -C "$cache/tree.new" || { echo "cannot read $before"; exit 1; }
  mv "$cache/tree.new" "$cache/tree"
fi
tree="$cache/tree"

# The generator alone, tone by tone.
for side in before after; do
  src=$here
  [[ $side == before ]] && src=$tree
  g++ -std=c++20 -O2 -I"$src" -I"$here/tests" "$here/bench/speaker/tone_purity.cpp" \
      "$src/backends/shared/tone/square_wave.cpp" -o "$cache/purity_$side" || exit 1
  for rate in 48000 44100; do "$cache/purity_$side" "$rate"; done >"$cache/purity_$side.txt"
done
echo "Strongest component that is no harmonic, dB under the fundamental (where), per tone:"
printf "%6s %6s  %-18s %-18s %6s %5s  %s\n" rate tone before after fund peak "ms per s of sound, before / after"
join -j1 <(awk '{ print $1 ":" $2, $0 }' "$cache/purity_before.txt" | sort) \
         <(awk '{ print $1 ":" $2, $0 }' "$cache/purity_after.txt" | sort) |
  sort -t: -k1,1nr -k2,2n |
  awk '{ printf "%6d %6d  %6.1f (%5d Hz)   %6.1f (%5d Hz)   %6d %5d  %.2f / %.2f\n",
                $2, $3, $4, $5, $11, $12, $13, $14, $8, $15 }'
for side in before after; do
  awk -v side="$side" '
    { key = $1; if (!(key in worst) || $3 > worst[key]) { worst[key] = $3; at[key] = $2 " Hz tone, at " $4 " Hz" }
      if ($6 > peak[key]) peak[key] = $6; if ($7 > cost[key]) cost[key] = $7 }
    END { for (k in worst) printf "%-6s %s Hz: worst %.1f dB (%s), peak %d, up to %.2f ms per s of sound\n",
                                  side, k, worst[k], at[k], peak[k], cost[k] }' "$cache/purity_$side.txt" | sort -r
done

# The speaker's threads while a wipe plays.
before_probe="$cache/build/tests/speaker_probe"
if [[ ! -x "$before_probe" ]]; then
  cp "$here/tests/e2e/speaker_probe.cpp" "$tree/tests/e2e/"
  mkdir -p "$tree/tests/support" && cp "$here/tests/support/spectrum.h" "$tree/tests/support/"
  echo "building the probe of $before (once) ..."
  if ! { cmake -S "$tree" -B "$cache/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_CXX_FLAGS="-I$tree/tests" >"$cache/configure.log" 2>&1 &&
        cmake --build "$cache/build" --target speaker_probe -j 6 >"$cache/build.log" 2>&1; }; then
    echo "cannot build the probe of $before: see $cache/*.log"
    exit 1
  fi
fi
echo "CPU of the speaker's threads while a wipe plays (SDL dummy driver, device open), $runs x 3 wipes each, by turns:"
for kind in 1 4 5; do
  for ((run = 1; run <= runs; run++)); do
    SDL_AUDIODRIVER=dummy "$before_probe" wipe-cpu "$kind" 3 | sed 's/^/before /'
    SDL_AUDIODRIVER=dummy "$after_probe" wipe-cpu "$kind" 3 | sed 's/^/after /'
  done
done | awk '$2 == "wipe" { key = $1 " wipe " $3; wall[key] += $4; cpu[key] += $8; n[key]++
                           p = 100 * $8 / $4; if (!(key in lo) || p < lo[key]) lo[key] = p; if (p > hi[key]) hi[key] = p }
            END { for (k in wall) printf "%-20s %5.0f ms a wipe, %.3f ms of CPU: %.2f %% of one core (%.2f to %.2f), %d wipes\n",
                                         k, wall[k] / n[k], cpu[k] / n[k], 100 * cpu[k] / wall[k], lo[k], hi[k], n[k] }' |
  sort -k2,4 -k1,1r
