// The fixed colours of a 256-colour terminal: every pair of colours the game
// shows against each other keeps the VGA's contrast, and each colour stays
// itself (no two PC colours become one, brown stays brown).
#include "backends/terminal/fixed_colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "console/vga_palette.h"
#include "core/board.h"
#include "display/playfield.h"
#include "support/harness.h"

namespace zq::terminal {
namespace {

using namespace zq::testing;

double Deviation(const std::array<uint8_t, 16>& fixed, int a, int b) {
  const double vga =
      ContrastRatio(kVgaPalette[static_cast<size_t>(a)], kVgaPalette[static_cast<size_t>(b)]);
  const double got = ContrastRatio(FixedColourRgb(fixed[static_cast<size_t>(a)]),
                                   FixedColourRgb(fixed[static_cast<size_t>(b)]));
  return std::abs(got / vga - 1.0);
}

TEST(FixedColours, TheCubeAndTheGreyRampAsXtermHasThem) {
  EXPECT_EQ(FixedColourRgb(16), 0x000000u);
  EXPECT_EQ(FixedColourRgb(19), 0x0000AFu);
  EXPECT_EQ(FixedColourRgb(130), 0xAF5F00u);
  EXPECT_EQ(FixedColourRgb(231), 0xFFFFFFu);
  EXPECT_EQ(FixedColourRgb(232), 0x080808u);
  EXPECT_EQ(FixedColourRgb(255), 0xEEEEEEu);
  // WCAG's figures: black on white 21, yellow on the VGA's blue about 12.5.
  EXPECT_NEAR(ContrastRatio(0x000000, 0xFFFFFF), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(kVgaPalette[14], kVgaPalette[1]), 12.46, 0.01);
}

// The table the programs use is the search's result, not a copy that
// drifted from it.
TEST(FixedColours, TheKeptTableIsWhatTheSearchFinds) {
  EXPECT_EQ(kFixedColoursForPc, SearchFixedColoursForPc());
}

TEST(FixedColours, EachPcColourIsAFixedColourNearestItsOwnVgaColour) {
  const std::array<uint8_t, 16> fixed = kFixedColoursForPc;
  std::set<uint8_t> distinct(fixed.begin(), fixed.end());
  EXPECT_EQ(distinct.size(), 16u);
  for (size_t pc = 0; pc < 16; ++pc) {
    EXPECT_GE(fixed[pc], 16) << pc;  // never the theme's 0-15
    // Of the 16 VGA colours, the chosen one is closest to its own.
    const uint32_t rgb = FixedColourRgb(fixed[pc]);
    auto distance = [rgb](uint32_t vga) {
      const int dr = static_cast<int>(rgb >> 16) - static_cast<int>(vga >> 16);
      const int dg = static_cast<int>((rgb >> 8) & 0xFF) - static_cast<int>((vga >> 8) & 0xFF);
      const int db = static_cast<int>(rgb & 0xFF) - static_cast<int>(vga & 0xFF);
      return dr * dr + dg * dg + db * db;
    };
    for (size_t other = 0; other < 16; ++other) {
      if (other != pc) {
        EXPECT_LT(distance(kVgaPalette[pc]), distance(kVgaPalette[other])) << pc << " " << other;
      }
    }
  }
  for (const ColourPair& p : KeptPairs())
    EXPECT_LE(Deviation(fixed, p.a, p.b), 0.10) << int{p.a} << " against " << int{p.b};
}

// Whole games on the scripted console: the help, eight rounds (every field
// colour), the goal view, practice mode, computer play, the celebrations and
// wipes between. Every colour pair shown on any frame: a glyph on its
// background, and two cells side by side (or one above the other) whose
// colours meet.
std::map<std::pair<int, int>, int> PairsTheGameShows() {
  Harness h({"nosound"});
  h.backend.RecordFrames(true);
  ScriptedBackend& b = h.backend;
  b.Key('y', 3600);
  for (int page = 0; page < 9; ++page) b.Key(kKeyReturn, 200);
  for (char level = '1'; level <= '8'; ++level) {
    b.Key(static_cast<uint8_t>(level), level == '1' ? 2000 : 15'000).Key('u', 100).Key('y', 100);
    b.Extended(kScanF5, 4000).Key(' ', 500);          // the goal view
    b.Extended(kScanF3, 300).Extended(kScanF3, 300);  // practice mode on and off
    if (level == '8') {
      b.Extended(kScanF10, 300).Key('y', 300);
    } else {
      b.Key(';', 300).Extended(kScanUp, 100).Key('j', 200);
    }
  }
  // At each round's first command the board is put one move from its goal.
  int16_t last_size = 0;
  h.g.after_command = [&](const GameState& gs) {
    if (gs.round.size == last_size || gs.round.size == 10) return;
    last_size = gs.round.size;
    auto& state = const_cast<GameState&>(gs);
    state.round.play = state.round.goal;
    ApplyMove(state.round.play, kRight);
    DrawNumbers(state.con, state.round.layout, state.round.play, 14);
  };
  const std::optional<int> code = h.Run();
  EXPECT_EQ(code, std::optional<int>(0)) << "the games did not end";
  EXPECT_EQ(h.g.progress.last_solved_level, 7);
  std::map<std::pair<int, int>, int> pairs;
  auto note = [&pairs](int p, int q) {
    if (p != q) ++pairs[{std::min(p, q), std::max(p, q)}];
  };
  for (const Frame& f : h.backend.Frames()) {
    const TextScreen& s = f.screen;
    auto fill = [&s](int column, int row) {
      const Cell& c = s.At(column, row);
      return c.ch == 0xDB ? c.attr & 0x0F : (c.attr >> 4) & 0x07;
    };
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= s.Width(); ++column) {
        const Cell& c = s.At(column, row);
        const bool glyph = c.ch != ' ' && c.ch != 0 && c.ch != 0xFF && c.ch != 0xDB;
        if (glyph) note(c.attr & 0x0F, (c.attr >> 4) & 0x07);
        if (column < s.Width()) note(fill(column, row), fill(column + 1, row));
        if (row < kScreenRows) note(fill(column, row), fill(column, row + 1));
      }
    }
  }
  return pairs;
}

TEST(FixedColours, EveryPairTheGameShowsKeepsTheVgasContrastWithinTenPercent) {
  const std::array<uint8_t, 16> fixed = kFixedColoursForPc;
  const auto pairs = PairsTheGameShows();
  // The games ran: every colour on black and on blue (hints, fields,
  // frames, numbers, texts).
  EXPECT_GE(pairs.size(), 25u);
  for (const auto& [pair, frames] : pairs) {
    EXPECT_LE(Deviation(fixed, pair.first, pair.second), 0.10)
        << pair.first << " against " << pair.second << " (" << frames << " times)";
  }
}

}  // namespace
}  // namespace zq::terminal
