// The spectrum of a speaker tone, to find what is not the tone: the
// strongest component of a recording that is no harmonic of the tone's
// frequency below half the rate (an alias, folded back from above it).
// Header-only, for the generator's tests, the end-to-end probe and bench/.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace zq::testing {

inline constexpr double kPi = 3.14159265358979323846;

// A discrete Fourier transform of any length with small prime factors
// (48000 and 44100 among them), by splitting on the smallest factor. `turns`
// holds e^(-2 pi i j / N) for the outermost length N.
inline std::vector<std::complex<double>> Transform(std::vector<std::complex<double>> x,
                                                   const std::vector<std::complex<double>>& turns) {
  const size_t n = x.size();
  if (n <= 1) return x;
  size_t p = 2;
  while (n % p != 0) ++p;
  const size_t m = n / p;
  const size_t stride = turns.size() / n;
  std::vector<std::vector<std::complex<double>>> parts(p);
  for (size_t r = 0; r < p; ++r) {
    std::vector<std::complex<double>> part(m);
    for (size_t j = 0; j < m; ++j) part[j] = x[j * p + r];
    parts[r] = Transform(std::move(part), turns);
  }
  for (size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    for (size_t r = 0; r < p; ++r) sum += parts[r][k % m] * turns[(r * k % n) * stride];
    x[k] = sum;
  }
  return x;
}

inline std::vector<std::complex<double>> Transform(std::vector<std::complex<double>> x) {
  std::vector<std::complex<double>> turns(x.size());
  for (size_t j = 0; j < turns.size(); ++j)
    turns[j] = std::polar(1.0, -2 * kPi * static_cast<double>(j) / static_cast<double>(x.size()));
  return Transform(std::move(x), turns);
}

struct Purity {
  double fundamental = 0;  // its amplitude, in sample units (0 above half the rate)
  double other = 0;        // the strongest component that is no harmonic
  double other_hz = 0;     // and where it lies
  // The other component against the fundamental (or against `reference`
  // when the tone lies above half the rate), in dB.
  double Decibels(double reference = 0) const {
    const double base = fundamental > 0 ? fundamental : reference;
    return 20 * std::log10(std::max(other, 1e-12) / base);
  }
};

// One second of a steady tone of a whole number of Hz: every harmonic, and
// every alias of one, falls on a bin of its own (1 Hz apart), so nothing
// leaks and an alias a hertz beside a harmonic is seen.
inline Purity SecondPurity(std::span<const int16_t> second, int frequency) {
  const size_t n = second.size();
  std::vector<std::complex<double>> x(second.begin(), second.end());
  x = Transform(std::move(x));
  Purity purity;
  const double scale = 2.0 / static_cast<double>(n);
  for (size_t bin = 0; 2 * bin <= n; ++bin) {
    const double amplitude = std::abs(x[bin]) * scale;
    const bool harmonic = bin > 0 && bin % static_cast<size_t>(frequency) == 0;
    if (harmonic && bin == static_cast<size_t>(frequency)) purity.fundamental = amplitude;
    if (!harmonic && amplitude > purity.other) {
      purity.other = amplitude;
      purity.other_hz = static_cast<double>(bin);
    }
  }
  return purity;
}

// A few milliseconds of a tone at `frequency` Hz, read under a four-term
// Blackman-Harris window (side lobes 92 dB down) at every 10 Hz: what lies
// further than the window's main lobe from every harmonic is something else.
inline Purity WindowedPurity(std::span<const int16_t> samples, int rate, double frequency) {
  const size_t n = samples.size();
  std::vector<double> windowed(n);
  double gain = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = 2 * kPi * static_cast<double>(i) / static_cast<double>(n - 1);
    const double w =
        0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    windowed[i] = w * samples[i];
    gain += w;
  }
  const double lobe = 4.5 * rate / static_cast<double>(n);
  auto amplitude = [&](double hz) {
    std::complex<double> sum = 0;
    const std::complex<double> step = std::polar(1.0, -2 * kPi * hz / rate);
    std::complex<double> turn = 1;
    for (size_t i = 0; i < n; ++i, turn *= step) sum += windowed[i] * turn;
    return 2 * std::abs(sum) / gain;
  };
  Purity purity;
  purity.fundamental = amplitude(frequency);
  // A harmonic leaks around itself, and around its mirror image beyond half
  // the rate (at the rate less its frequency).
  const double nyquist = rate / 2.0;
  auto beside_harmonic = [&](double hz) {
    for (double at : {hz, rate - hz}) {
      const double below = std::floor(at / frequency) * frequency;
      for (double harmonic : {below, below + frequency}) {
        if (harmonic > 0 && harmonic < nyquist && std::abs(at - harmonic) < lobe) return true;
      }
    }
    return false;
  };
  for (double hz = 0; hz <= nyquist; hz += 10) {
    if (hz < lobe || beside_harmonic(hz)) continue;  // nor what is left at 0 Hz
    const double a = amplitude(hz);
    if (a > purity.other) {
      purity.other = a;
      purity.other_hz = hz;
    }
  }
  return purity;
}

// The tones the game sounds (of a random range, its ends and a middle),
// and a few at the edges of what a speaker can play.
inline std::vector<int> GameTones() {
  std::vector<int> tones = {125};                              // a move's click
  for (int k = 20; k >= 2; k -= 2) tones.push_back(3000 / k);  // the wipe from the centre
  for (int f : {500, 507, 519}) tones.push_back(f);            // across and down: 500 + 0..19
  for (int k = 1; k <= 40; ++k) {                              // to the seams: 10000 div k + 0..9
    tones.push_back(10000 / k);
    tones.push_back(10000 / k + 9);
  }
  for (int f = 12000; f <= 12009; ++f) tones.push_back(f);  // the blinds
  for (int c = 7; c <= 39; ++c) tones.push_back(200 * c);   // the celebration's letters
  for (int f : {37, 1000, 11025, 16000, 23900}) tones.push_back(f);
  std::sort(tones.begin(), tones.end());
  tones.erase(std::unique(tones.begin(), tones.end()), tones.end());
  return tones;
}

}  // namespace zq::testing
