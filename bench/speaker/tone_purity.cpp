// Measuring tool for bench/speaker_alias_figures.sh (not a test): renders
// each of the game's tones for over a second with the speaker's generator at
// one rate, as the audio callback does (5 ms buffers), and prints per tone
// the strongest component of a steady second that is no harmonic, against
// the fundamental; the fundamental's amplitude; the peak; and the time the
// rendering took per second of sound. It uses the generator's interface only,
// so the script builds it against the generator of an earlier commit too.
//   usage: tone_purity RATE
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "backends/shared/tone/square_wave.h"
#include "support/spectrum.h"

int main(int argc, char** argv) {
  const int rate = argc == 2 ? std::atoi(argv[1]) : 0;
  if (rate < 8000) {
    std::fprintf(stderr, "usage: tone_purity RATE\n");
    return 2;
  }
  const size_t buffer = static_cast<size_t>(rate) / 200;
  for (const int frequency : zq::testing::GameTones()) {
    zq::SquareWave::Params params;
    params.sample_rate = rate;
    params.latency_frames = rate * 15 / 1000;
    params.ramp_frames = rate / 1000;
    zq::SquareWave wave(params);
    wave.Add({frequency, 0});
    std::vector<int16_t> out(static_cast<size_t>(rate) * 13 / 10);
    std::chrono::steady_clock::duration spent{};
    for (size_t start = 0; start + buffer <= out.size(); start += buffer) {
      const double now = static_cast<double>(start) * 1000.0 / rate;
      if (now >= 1200 && now < 1200 + 5) wave.Add({0, 1200});
      const auto t0 = std::chrono::steady_clock::now();
      wave.Render(std::span<int16_t>(out.data() + start, buffer), now);
      spent += std::chrono::steady_clock::now() - t0;
    }
    const size_t from = static_cast<size_t>(params.latency_frames + rate / 20);
    const std::span<const int16_t> second(out.data() + from, static_cast<size_t>(rate));
    const zq::testing::Purity purity = zq::testing::SecondPurity(second, frequency);
    int peak = 0;
    for (const int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
    const double seconds = static_cast<double>(out.size()) / rate;
    std::printf("%d %d %.1f %.0f %.0f %d %.3f\n", rate, frequency,
                purity.Decibels(zq::kSpeakerAmplitude), purity.other_hz, purity.fundamental, peak,
                std::chrono::duration<double, std::milli>(spent).count() / seconds);
  }
  return 0;
}
