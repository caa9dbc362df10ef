/*
 * Works out which of a 256-colour terminal's fixed colours come closest to the 16 VGA colours, in
 * distance and in contrast. The search ranks candidates by CIELAB distance, then swaps single
 * colours while the cost over kKeptPairs falls. It reads only constants, so a change to the
 * palette, the pairs or the margin calls for a fresh look at kFixedColoursForPc in the header.
 */
#include "backends/terminal/fixed_colours.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/vga_palette.h"

namespace zq::terminal {

namespace {

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// Undoes the sRGB curve, as luminance and XYZ are sums of linear light. The channel must be 0 to
// 255; callers shift red down unmasked, so a colour must have nothing above its red byte.
double Linear(uint32_t channel) {
  const double c = static_cast<double>(channel) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Lab {
  double l, a, b;
};

Lab ToLab(uint32_t rgb) {
  const double r = Linear(rgb >> 16), g = Linear((rgb >> 8) & 0xFF), b = Linear(rgb & 0xFF);
  // sRGB to XYZ, D65 white.
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  return Lab{116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double DeltaE(uint32_t p, uint32_t q) {
  const Lab a = ToLab(p), b = ToLab(q);
  return std::hypot(a.l - b.l, a.a - b.a, a.b - b.b);
}

// Seven backgrounds with 15 foregrounds each make 105 pairs; 21 of them join two backgrounds and
// come twice, which leaves 84. The array is exactly that long, and as this runs at compile time, a
// write past its end would not compile.
constexpr std::array<ColourPair, 84> MakeKeptPairs() {
  std::array<ColourPair, 84> pairs{};
  size_t n = 0;
  auto add = [&](int p, int q) {
    const auto lo = static_cast<uint8_t>(std::min(p, q)), hi = static_cast<uint8_t>(std::max(p, q));
    for (size_t i = 0; i < n; ++i)
      if (pairs[i].a == lo && pairs[i].b == hi) return;
    pairs[n++] = ColourPair{lo, hi};
  };
  for (int bg = 0; bg < 8; ++bg) {
    if (bg == 6) continue;  // no text is written on brown
    for (int fg = 0; fg < 16; ++fg)
      if (fg != bg) add(fg, bg);
  }
  for (int field : {6, 8, 9, 10, 11, 12, 13, 14}) {
    add(field, 0);
    add(field, 1);
  }
  return pairs;
}

constexpr std::array<ColourPair, 84> kKeptPairs = MakeKeptPairs();

}  // namespace

uint32_t FixedColourRgb(int index) {
  if (index >= 232) {
    const auto v = static_cast<uint32_t>(8 + 10 * (index - 232));
    return (v << 16) | (v << 8) | v;
  }
  // The index must be 16 or more here. Colour 130 gives i = 114, so red level 3, green 19 % 6 = 1
  // and blue 0: 0xAF5F00.
  const int i = index - 16;
  const auto r = static_cast<uint32_t>(kCubeLevels[static_cast<size_t>(i / 36)]);
  const auto g = static_cast<uint32_t>(kCubeLevels[static_cast<size_t>(i / 6 % 6)]);
  const auto b = static_cast<uint32_t>(kCubeLevels[static_cast<size_t>(i % 6)]);
  return (r << 16) | (g << 8) | b;
}

double RelativeLuminance(uint32_t rgb) {
  return 0.2126 * Linear(rgb >> 16) + 0.7152 * Linear((rgb >> 8) & 0xFF) +
         0.0722 * Linear(rgb & 0xFF);
}

double ContrastRatio(uint32_t a, uint32_t b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  // The 0.05 keeps black from dividing by zero; white on black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::span<const ColourPair> KeptPairs() { return kKeptPairs; }

std::array<uint8_t, 16> SearchFixedColoursForPc() {
  // A dozen candidates for each colour, nearest first.
  constexpr size_t kCandidates = 12;
  std::array<std::vector<uint8_t>, 16> candidates;
  for (size_t pc = 0; pc < 16; ++pc) {
    std::vector<uint8_t> all;
    for (int i = 16; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
    // Stable, so equally near colours stay in index order and the ranking does not depend on the
    // library's sort.
    std::stable_sort(all.begin(), all.end(), [pc](uint8_t x, uint8_t y) {
      return DeltaE(FixedColourRgb(x), kVgaPalette[pc]) <
             DeltaE(FixedColourRgb(y), kVgaPalette[pc]);
    });
    candidates[pc].assign(all.begin(), all.begin() + kCandidates);
  }
  // How far a choice is from the VGA: first the contrast of the kept pairs
  // beyond a margin inside 10 %, then the colours' distance.
  struct Cost {
    double excess, distance;
    bool operator<(const Cost& o) const {
      return excess < o.excess || (excess == o.excess && distance < o.distance);
    }
  };
  auto cost = [](const std::array<uint8_t, 16>& pick) {
    double worst = 0;
    for (const ColourPair& p : kKeptPairs) {
      const double vga = ContrastRatio(kVgaPalette[p.a], kVgaPalette[p.b]);
      const double got = ContrastRatio(FixedColourRgb(pick[p.a]), FixedColourRgb(pick[p.b]));
      // A VGA contrast of 5.0 met by 5.6 is off by 0.12, which alone would leave an excess of
      // 0.025 below.
      worst = std::max(worst, std::abs(got / vga - 1.0));
    }
    double distance = 0;
    for (size_t pc = 0; pc < 16; ++pc)
      distance += DeltaE(FixedColourRgb(pick[pc]), kVgaPalette[pc]);
    return Cost{std::max(0.0, worst - 0.095), distance};
  };
  std::array<uint8_t, 16> pick{};
  for (size_t pc = 0; pc < 16; ++pc) pick[pc] = candidates[pc].front();
  Cost best = cost(pick);
  // One colour at a time, while any change helps.
  for (bool improved = true; improved;) {
    improved = false;
    for (size_t pc = 0; pc < 16; ++pc) {
      for (uint8_t candidate : candidates[pc]) {
        std::array<uint8_t, 16> next = pick;
        next[pc] = candidate;
        const Cost c = cost(next);
        // Strictly less, so each change lowers the cost and the loop must end. The result is one
        // that no single swap improves, not necessarily the best of all combinations.
        if (c < best) {
          best = c;
          pick = next;
          improved = true;
        }
      }
    }
  }
  return pick;
}

}  // namespace zq::terminal
