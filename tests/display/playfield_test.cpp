#include "display/playfield.h"

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "display/title.h"
#include "game/round.h"
#include "support/harness.h"

namespace zq {
namespace {

using testing::Harness;

struct Layout {
  int16_t n, origin_row, origin_column;
  int frame_top, frame_bottom, frame_left, frame_right;
  int shadow_row, shadow_from, shadow_to;     // bottom shadow
  int shadow_column, shadow_top, shadow_end;  // right shadow
};

// The layout of every size, as the playfield is meant to look.
constexpr Layout kLayouts[] = {
    {3, 10, 17, 9, 15, 16, 25, 16, 17, 26, 26, 10, 15},
    {4, 10, 15, 9, 17, 14, 26, 18, 15, 27, 27, 10, 17},
    {5, 10, 14, 9, 19, 13, 28, 20, 14, 29, 29, 10, 19},
    {6, 8, 12, 7, 19, 11, 29, 20, 12, 30, 30, 8, 19},
    {7, 8, 11, 7, 21, 10, 31, 22, 11, 32, 32, 8, 21},
    {8, 6, 9, 5, 21, 8, 32, 22, 9, 33, 33, 6, 21},
    {9, 6, 8, 5, 23, 7, 34, 24, 8, 35, 35, 6, 23},
    {10, 4, 6, 3, 23, 5, 35, 24, 6, 36, 36, 4, 23},
};

constexpr uint8_t kBlock = 0xDB;

class PlayfieldLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(PlayfieldLayout, MatchesTheLayoutTable) {
  const Layout& L = GetParam();
  Harness h({"nosound"});
  h.Init();
  h.SetUpBoard(L.n);
  GameState& g = h.g;
  const TextScreen& s = h.Screen();
  ASSERT_EQ(s.Width(), 40);
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(g.round.layout.origin_row, L.origin_row);
  EXPECT_EQ(g.round.layout.origin_column, L.origin_column);
  const int16_t area = static_cast<int16_t>(L.n * L.n);
  EXPECT_EQ(ScreenRow(g.round.layout, area), L.origin_row + 2 * (L.n - 1));
  EXPECT_EQ(ScreenColumn(g.round.layout, area), L.origin_column + 3 * (L.n - 1));

  const uint8_t frame_attr = 15 + 16 * 1;
  // Corners and the outer edges of the frame.
  EXPECT_EQ(s.At(L.frame_left, L.frame_top).ch, 0xDA);
  EXPECT_EQ(s.At(L.frame_right, L.frame_top).ch, 0xBF);
  EXPECT_EQ(s.At(L.frame_left, L.frame_bottom).ch, 0xC0);
  EXPECT_EQ(s.At(L.frame_right, L.frame_bottom).ch, 0xD9);
  for (int c = L.frame_left; c <= L.frame_right; ++c) {
    const bool joint = (c - L.frame_left) % 3 == 0;
    const uint8_t top = s.At(c, L.frame_top).ch;
    if (c != L.frame_left && c != L.frame_right) {
      EXPECT_EQ(top, joint ? 0xC2 : 0xC4) << c;
    }
    EXPECT_EQ(s.At(c, L.frame_top).attr, frame_attr);
  }
  for (int r = L.frame_top + 1; r < L.frame_bottom; ++r) {
    const bool joint = (r - L.frame_top) % 2 == 0;
    EXPECT_EQ(s.At(L.frame_left, r).ch, joint ? 0xC3 : 0xB3) << r;
    EXPECT_EQ(s.At(L.frame_right, r).ch, joint ? 0xB4 : 0xB3) << r;
  }
  // An inside joint is a cross.
  EXPECT_EQ(s.At(L.frame_left + 3, L.frame_top + 2).ch, 0xC5);

  // Numbers: yellow on blue, right-aligned in two columns; the blank as blue blocks.
  for (int16_t cell = 1; cell <= area; ++cell) {
    const int r = ScreenRow(g.round.layout, cell), k = ScreenColumn(g.round.layout, cell);
    const int16_t tile = g.round.play.cells[static_cast<size_t>(cell)];
    if (tile == area) {
      EXPECT_EQ(s.At(k, r).ch, kBlock);
      EXPECT_EQ(s.At(k + 1, r).ch, kBlock);
      EXPECT_EQ(s.At(k, r).attr, 1 + 16 * 1);
    } else {
      const std::string text = (tile < 10 ? " " : "") + std::to_string(tile);
      EXPECT_EQ(testing::Slice(s, r, k, k + 1), text) << "cell " << cell;
      EXPECT_EQ(s.At(k + 1, r).attr, 14 + 16 * 1);
    }
  }
  // Shadow: black blocks, bottom run then right run.
  for (int c = L.shadow_from; c <= L.shadow_to; ++c) {
    EXPECT_EQ(s.At(c, L.shadow_row).ch, kBlock);
    EXPECT_EQ(s.At(c, L.shadow_row).attr & 0x0F, 0) << c;
  }
  for (int r = L.shadow_top; r <= L.shadow_end; ++r) {
    EXPECT_EQ(s.At(L.shadow_column, r).ch, kBlock);
    EXPECT_EQ(s.At(L.shadow_column, r).attr & 0x0F, 0) << r;
  }
  // Outside the board: the field colour, rows 2 and 25 untouched by the board.
  for (int row : {2, 25})
    for (int c = 1; c <= 40; ++c) {
      EXPECT_EQ(s.At(c, row).ch, kBlock);
      EXPECT_EQ(s.At(c, row).attr, g.progress.field_colour) << row << "," << c;
    }
  EXPECT_EQ(s.At(L.frame_left - 1, L.frame_top).attr, g.progress.field_colour);
  EXPECT_EQ(s.At(L.shadow_from - 1, L.shadow_row).attr, g.progress.field_colour);
}

INSTANTIATE_TEST_SUITE_P(AllSizes, PlayfieldLayout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& p) {
                           return "N" + std::to_string(p.param.n);
                         });

TEST(Playfield, RedrawMovedPairWritesOnlyTheTwoCells) {
  Harness h({"nosound"});
  h.Init();
  h.SetUpBoard(3);
  GameState& g = h.g;
  ResetBoard(g.round.play, g.round.size);
  DrawNumbers(g.con, g.round.layout, g.round.play, 14);
  const TextScreen before = h.Screen();
  g.round.last_direction = kUp;
  MovePlayBoard(g.con, g.round, kRight);  // 8 into cell 9, blank to cell 8
  EXPECT_EQ(g.round.last_direction, kRight);
  const TextScreen& s = h.Screen();
  int changed = 0;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 40; ++c)
      if (!(s.At(c, r) == before.At(c, r))) ++changed;
  EXPECT_EQ(changed, 4);
  EXPECT_EQ(testing::Slice(s, 14, 23, 24), " 8");
  EXPECT_EQ(s.At(20, 14).ch, kBlock);
  EXPECT_EQ(s.At(21, 14).ch, kBlock);
  EXPECT_EQ(s.Foreground(), 14);
}

TEST(Playfield, TitleBarShowsPracticeModeOnly) {
  Harness h({"practice", "nosound"});
  h.Init();
  h.SetUpBoard(4);
  const TextScreen& s = h.Screen();
  EXPECT_EQ(testing::Slice(s, 1, 15, 27), "Practice Mode");
  EXPECT_EQ(s.At(15, 1).attr, 14 + 16);
  EXPECT_EQ(s.At(14, 1).ch, kBlock);
  EXPECT_EQ(s.At(28, 1).ch, kBlock);
  h.g.settings.practice_mode = false;
  ShowModeTitle(h.con, h.g.progress.field_colour, h.g.settings.practice_mode);
  for (int c = 1; c <= 40; ++c) {
    EXPECT_EQ(s.At(c, 1).ch, kBlock);
    EXPECT_EQ(s.At(c, 1).attr & 0x0F, h.g.progress.field_colour);
  }
}

}  // namespace
}  // namespace zq
