// The text screen's own semantics: wrap, scroll, numbers, cursor moves,
// rectangle blanking, direct cell writes and mode switches, on both widths.
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zq {
namespace {

// Every cell of the screen, row after row.
std::vector<Cell> Snapshot(const TextScreen& s) {
  std::vector<Cell> cells;
  for (int r = 1; r <= s.Height(); ++r)
    for (int c = 1; c <= s.Width(); ++c) cells.push_back(s.At(c, r));
  return cells;
}

// A pattern in which every cell differs from a blank and from its neighbours.
void FillPattern(TextScreen& s) {
  for (int i = 0; i < s.Width() * s.Height(); ++i)
    s.PutCell(i, Cell{static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(0x10 + i % 7)});
}

Cell PatternCell(const TextScreen& s, int column, int row) {
  const int i = (row - 1) * s.Width() + (column - 1);
  return Cell{static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(0x10 + i % 7)};
}

struct ModeCase {
  TextMode mode;
  int width;
};

class BothWidths : public ::testing::TestWithParam<ModeCase> {
 protected:
  void SetUp() override { screen.SetMode(GetParam().mode); }
  int W() const { return GetParam().width; }
  TextScreen screen;
};

INSTANTIATE_TEST_SUITE_P(Modes, BothWidths,
                         ::testing::Values(ModeCase{TextMode::k40Columns, 40},
                                           ModeCase{TextMode::k80Columns, 80}),
                         [](const auto& p) { return "W" + std::to_string(p.param.width); });

TEST_P(BothWidths, WritingPastTheLastColumnContinuesInColumnOneOfTheNextRow) {
  ASSERT_EQ(screen.Width(), W());
  screen.SetForeground(14);
  screen.SetBackground(1);
  screen.MoveCursor(W() - 1, 5);
  screen.WriteText("XYZ");
  EXPECT_EQ(screen.At(W() - 1, 5), (Cell{'X', 0x1E}));
  EXPECT_EQ(screen.At(W(), 5), (Cell{'Y', 0x1E}));
  EXPECT_EQ(screen.At(1, 6), (Cell{'Z', 0x1E}));
  EXPECT_EQ(screen.CursorColumn(), 2);
  EXPECT_EQ(screen.CursorRow(), 6);

  // Filling the last column exactly leaves the cursor at column 1 below.
  screen.MoveCursor(W(), 10);
  screen.WriteChar('!');
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 11);
  EXPECT_EQ(screen.At(1, 11).ch, ' ');
}

TEST_P(BothWidths, WritingPastTheLastRowScrollsUpAndBlanksTheBottomRowInTheCurrentColours) {
  FillPattern(screen);
  const std::vector<Cell> before = Snapshot(screen);
  screen.SetForeground(12);
  screen.SetBackground(3);
  screen.MoveCursor(W(), 25);
  screen.WriteText("PQ");

  // Rows 2..25 moved up one row; P landed in the last cell before the scroll.
  for (int r = 1; r <= 23; ++r)
    for (int c = 1; c <= W(); ++c)
      ASSERT_EQ(screen.At(c, r), PatternCell(screen, c, r + 1)) << c << "," << r;
  for (int c = 1; c < W(); ++c) ASSERT_EQ(screen.At(c, 24), PatternCell(screen, c, 25)) << c;
  EXPECT_EQ(screen.At(W(), 24), (Cell{'P', 0x3C}));
  // The new bottom row: Q, then blanks in the current colours.
  EXPECT_EQ(screen.At(1, 25), (Cell{'Q', 0x3C}));
  for (int c = 2; c <= W(); ++c) ASSERT_EQ(screen.At(c, 25), (Cell{' ', 0x3C})) << c;
  EXPECT_EQ(screen.CursorColumn(), 2);
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_NE(Snapshot(screen), before);
}

TEST_P(BothWidths, NewLineAtTheLastRowScrolls) {
  screen.MoveCursor(3, 25);
  screen.WriteChar('A');
  screen.SetBackground(2);
  screen.NewLine();
  EXPECT_EQ(screen.At(3, 24), (Cell{'A', 0x07}));
  for (int c = 1; c <= W(); ++c) ASSERT_EQ(screen.At(c, 25), (Cell{' ', 0x27})) << c;
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 25);

  // Elsewhere NewLine only moves the cursor.
  FillPattern(screen);
  const std::vector<Cell> before = Snapshot(screen);
  screen.MoveCursor(17, 3);
  screen.NewLine();
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(Snapshot(screen), before);
}

TEST_P(BothWidths, MoveCursorOffTheScreenLeavesTheCursorWhereItWas) {
  const int w = W();
  const struct {
    int column, row;
  } off[] = {{0, 5}, {w + 1, 5}, {5, 0}, {5, 26}, {-1, -1}, {0, 0}, {w + 1, 26}, {255, 255}};
  for (const auto& p : off) {
    screen.MoveCursor(7, 9);
    screen.MoveCursor(p.column, p.row);
    EXPECT_EQ(screen.CursorColumn(), 7) << p.column << "," << p.row;
    EXPECT_EQ(screen.CursorRow(), 9) << p.column << "," << p.row;
  }
  // The corners are on the screen.
  screen.MoveCursor(w, 25);
  EXPECT_EQ(screen.CursorColumn(), w);
  EXPECT_EQ(screen.CursorRow(), 25);
  screen.MoveCursor(1, 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
}

TEST(TextScreen, ColumnFortyOneIsOffTheFortyColumnScreenOnly) {
  TextScreen screen;
  screen.SetMode(TextMode::k40Columns);
  screen.MoveCursor(41, 2);
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.SetMode(TextMode::k80Columns);
  screen.MoveCursor(41, 2);
  EXPECT_EQ(screen.CursorColumn(), 41);
}

TEST_P(BothWidths, ModeSwitchBlanksShowsTheCursorAtHomeAndRestoresTheStartColours) {
  screen.SetForeground(14);
  screen.SetBackground(5);
  FillPattern(screen);
  screen.MoveCursor(9, 12);
  screen.SetCursorVisible(false);

  screen.SetMode(GetParam().mode);
  EXPECT_EQ(screen.Width(), W());
  EXPECT_EQ(screen.Mode(), GetParam().mode);
  for (const Cell& cell : Snapshot(screen)) ASSERT_EQ(cell, (Cell{' ', 0x07}));
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.Foreground(), 7);
  EXPECT_EQ(screen.Background(), 0);
}

TEST(TextScreen, ModeSwitchBetweenWidthsUsesTheNewWidthForEveryCell) {
  TextScreen screen;
  screen.SetMode(TextMode::k80Columns);
  FillPattern(screen);  // all 2000 cells of the wide screen
  screen.SetMode(TextMode::k40Columns);
  EXPECT_EQ(Snapshot(screen).size(), 40u * 25u);
  for (const Cell& cell : Snapshot(screen)) ASSERT_EQ(cell, (Cell{' ', 0x07}));
  screen.SetMode(TextMode::k80Columns);
  for (const Cell& cell : Snapshot(screen)) ASSERT_EQ(cell, (Cell{' ', 0x07}));
}

TEST(TextScreen, AModeThatIsNotFortyColumnsIsTakenAsEightyInColour) {
  for (TextMode mode : {TextMode::kMonochrome, static_cast<TextMode>(0), static_cast<TextMode>(2),
                        static_cast<TextMode>(-1)}) {
    TextScreen screen;
    screen.SetMode(TextMode::k40Columns);
    screen.SetMode(mode);
    EXPECT_EQ(screen.Width(), 80) << ::testing::PrintToString(mode);
    EXPECT_EQ(screen.Mode(), TextMode::k80Columns) << ::testing::PrintToString(mode);
  }
}

TEST_P(BothWidths, ClearBlanksInTheCurrentColoursAndHomesTheCursor) {
  FillPattern(screen);
  screen.SetForeground(14);
  screen.SetBackground(1);
  screen.MoveCursor(10, 10);
  screen.Clear();
  for (const Cell& cell : Snapshot(screen)) ASSERT_EQ(cell, (Cell{' ', 0x1E}));
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.Foreground(), 14);
  EXPECT_EQ(screen.Background(), 1);
}

TEST_P(BothWidths, ClearAreaIgnoresThePartsOfTheRectangleOffTheScreen) {
  FillPattern(screen);
  screen.ClearArea(W() - 3, 22, 200, 200);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= W(); ++c) {
      const bool inside = c >= W() - 2 && r >= 23;
      ASSERT_EQ(screen.At(c, r), (inside ? Cell{' ', 0} : PatternCell(screen, c, r)))
          << c << "," << r;
    }
}

struct NumberCase {
  int32_t value;
  int width;
  std::string shown;
};

class WriteNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(WriteNumberTest, RightAlignedInWidthColumnsAndNeverCut) {
  const NumberCase& t = GetParam();
  TextScreen screen;
  screen.MoveCursor(3, 2);
  screen.WriteNumber(t.value, t.width);
  screen.WriteChar('|');
  EXPECT_EQ(screen.RowText(2).substr(0, 2), "  ");
  EXPECT_EQ(screen.RowText(2).substr(2, t.shown.size() + 1), t.shown + "|");
  EXPECT_EQ(screen.CursorColumn(), 3 + static_cast<int>(t.shown.size()) + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteNumberTest,
                         ::testing::Values(NumberCase{42, 5, "   42"}, NumberCase{42, 2, "42"},
                                           NumberCase{42, 0, "42"}, NumberCase{7, 1, "7"},
                                           NumberCase{0, 0, "0"}, NumberCase{0, 3, "  0"},
                                           NumberCase{12345, 3, "12345"}, NumberCase{-7, 4, "  -7"},
                                           NumberCase{-7, 2, "-7"}, NumberCase{-123, 2, "-123"},
                                           NumberCase{-5, -3, "-5"},
                                           NumberCase{2147483647, 11, " 2147483647"},
                                           NumberCase{INT32_MIN, 0, "-2147483648"}));

TEST(TextScreen, PutCellDropsIndexesOffTheScreenAndKeepsCursorAndColours) {
  for (TextMode mode : {TextMode::k40Columns, TextMode::k80Columns}) {
    TextScreen screen;
    screen.SetMode(mode);
    screen.SetForeground(11);
    screen.MoveCursor(4, 4);
    const int cells = screen.Width() * 25;
    const std::vector<Cell> blank = Snapshot(screen);
    for (int index : {-1, -1000, cells, cells + 1, 32767}) screen.PutCell(index, Cell{'#', 0x4F});
    EXPECT_EQ(Snapshot(screen), blank) << ::testing::PrintToString(mode);
    screen.PutCell(cells - 1, Cell{'#', 0x4F});
    EXPECT_EQ(screen.At(screen.Width(), 25), (Cell{'#', 0x4F}));
    EXPECT_EQ(screen.CursorColumn(), 4);
    EXPECT_EQ(screen.CursorRow(), 4);
    EXPECT_EQ(screen.Foreground(), 11);
  }
}

TEST(TextScreen, VersionChangesOnEveryVisibleChange) {
  TextScreen screen;
  uint64_t v = screen.Version();
  const auto changed = [&] {
    const bool c = screen.Version() != v;
    v = screen.Version();
    return c;
  };
  screen.WriteChar('a');
  EXPECT_TRUE(changed());
  screen.PutCell(100, Cell{'b', 7});
  EXPECT_TRUE(changed());
  screen.ClearArea(0, 0, 3, 3);
  EXPECT_TRUE(changed());
  screen.SetCursorVisible(false);
  EXPECT_TRUE(changed());
  screen.SetMode(TextMode::k40Columns);
  EXPECT_TRUE(changed());
  screen.MoveCursor(5, 5);  // the cursor is visible again after the switch
  EXPECT_TRUE(changed());
  screen.SetForeground(3);  // colours alone change nothing on the screen
  EXPECT_FALSE(changed());
}

}  // namespace
}  // namespace zq
