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
// (48000 and 44100 among them), by splitting on the smallest factor, on
// plain arrays (the tests run it unoptimised too). Writes the transform of
// in[0], in[stride], ... (n of them) to out[0..n).
struct Fourier {
  explicit Fourier(size_t size) : cos_(size), sin_(size) {
    for (size_t j = 0; j < size; ++j) {
      const double angle = -2 * kPi * static_cast<double>(j) / static_cast<double>(size);
      cos_[j] = std::cos(angle);
      sin_[j] = std::sin(angle);
    }
  }
  void Run(const double* in_re, const double* in_im, size_t stride, size_t n, double* out_re,
           double* out_im) const {
    if (n == 1) {
      out_re[0] = in_re[0];
      out_im[0] = in_im[0];
      return;
    }
    size_t p = 2;
    while (n % p != 0) ++p;
    const size_t m = n / p;
    for (size_t r = 0; r < p; ++r) {
      Run(in_re + r * stride, in_im + r * stride, stride * p, m, out_re + r * m, out_im + r * m);
    }
    const size_t step = cos_.size() / n;
    const double* cos = cos_.data();
    const double* sin = sin_.data();
    std::vector<double> y(2 * p);
    double* y_re = y.data();
    double* y_im = y_re + p;
    for (size_t k = 0; k < m; ++k) {
      for (size_t r = 0; r < p; ++r) {
        y_re[r] = out_re[r * m + k];
        y_im[r] = out_im[r * m + k];
      }
      for (size_t q = 0; q < p; ++q) {
        double re = y_re[0], im = y_im[0];
        const size_t advance = (k + q * m) * step;  // the turn of r = 1, in steps of the whole
        size_t turn = 0;
        for (size_t r = 1; r < p; ++r) {
          turn = (turn + advance) % cos_.size();
          re += y_re[r] * cos[turn] - y_im[r] * sin[turn];
          im += y_re[r] * sin[turn] + y_im[r] * cos[turn];
        }
        out_re[q * m + k] = re;
        out_im[q * m + k] = im;
      }
    }
  }

 private:
  std::vector<double> cos_, sin_;
};

// The amplitude spectrum of real samples: bin b is b / n of the rate.
inline std::vector<double> Magnitudes(const std::vector<double>& samples) {
  const size_t n = samples.size();
  const std::vector<double> zeros(n, 0.0);
  std::vector<double> re(n), im(n);
  Fourier(n).Run(samples.data(), zeros.data(), 1, n, re.data(), im.data());
  std::vector<double> magnitude(n / 2 + 1);
  for (size_t b = 0; b < magnitude.size(); ++b) magnitude[b] = std::hypot(re[b], im[b]);
  return magnitude;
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
  const std::vector<double> magnitude =
      Magnitudes(std::vector<double>(second.begin(), second.end()));
  Purity purity;
  const double scale = 2.0 / static_cast<double>(n);
  for (size_t bin = 0; bin < magnitude.size(); ++bin) {
    const double amplitude = magnitude[bin] * scale;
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
