// The screen services on a console: rectangle blanking, writing at a
// position, direct cell writes, cursor hiding and the mode switch around them.
#include "console/screen_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/scripted/scripted_backend.h"

namespace zq {
namespace {

constexpr Cell kMark{'x', 0x4E};

class ScreenServices : public ::testing::Test {
 protected:
  // Every cell marked, so that any cell a service touches shows.
  void MarkAll() {
    TextScreen& s = con.Screen();
    for (int i = 0; i < s.Width() * s.Height(); ++i) s.PutCell(i, kMark);
  }
  // Cells that differ from the mark, as "col,row=char/attr" lines.
  std::vector<std::string> Changed() const {
    const TextScreen& s = con.Screen();
    std::vector<std::string> out;
    for (int r = 1; r <= s.Height(); ++r)
      for (int c = 1; c <= s.Width(); ++c)
        if (s.At(c, r) != kMark)
          out.push_back(std::to_string(c) + "," + std::to_string(r) + "=" +
                        static_cast<char>(s.At(c, r).ch) + "/" + std::to_string(s.At(c, r).attr));
    return out;
  }
  void ExpectCursorAndColours(int column, int row, int fg, int bg) const {
    const TextScreen& s = con.Screen();
    EXPECT_EQ(s.CursorColumn(), column);
    EXPECT_EQ(s.CursorRow(), row);
    EXPECT_EQ(s.Foreground(), fg);
    EXPECT_EQ(s.Background(), bg);
  }

  ScriptedBackend backend;
  Console con{backend, ConsoleOptions{{}, 1}};
};

TEST_F(ScreenServices, ClearAreaBlanksTheFrameInsideOnlyAndKeepsCursorAndColours) {
  con.SetTextMode(TextMode::k80Columns);
  MarkAll();
  con.SetForeground(14);
  con.SetBackground(1);
  con.MoveCursor(40, 24);
  ClearArea(con, 2, 1, 78, 22);

  const TextScreen& s = con.Screen();
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      // 0-based columns 2..78 and rows 1..22 are 1-based 3..79 and 2..23.
      const bool inside = c >= 3 && c <= 79 && r >= 2 && r <= 23;
      ASSERT_EQ(s.At(c, r), (inside ? Cell{' ', 0} : kMark)) << c << "," << r;
    }
  ExpectCursorAndColours(40, 24, 14, 1);
}

TEST_F(ScreenServices, WriteAtWritesInTheCurrentColoursAndLeavesTheCursorBehindTheText) {
  con.SetTextMode(TextMode::k40Columns);
  MarkAll();
  con.SetForeground(10);
  con.SetBackground(4);
  WriteAt(con, 38, 7, "abcd");
  EXPECT_EQ(Changed(),
            (std::vector<std::string>{"38,7=a/74", "39,7=b/74", "40,7=c/74", "1,8=d/74"}));
  ExpectCursorAndColours(2, 8, 10, 4);

  // An empty text only moves the cursor.
  WriteAt(con, 20, 20, "");
  EXPECT_EQ(Changed().size(), 4u);
  ExpectCursorAndColours(20, 20, 10, 4);

  // A position off the screen leaves the cursor, so the text goes there.
  WriteAt(con, 41, 3, "Z");
  EXPECT_EQ(con.Screen().At(20, 20), (Cell{'Z', 74}));
  ExpectCursorAndColours(21, 20, 10, 4);
}

struct PokeCase {
  const char* name;
  TextMode mode;
  int column, row;
  std::string text;
  int fg, bg, width;
  std::vector<std::string> changed;  // as ScreenServices::Changed lists them
};

class PokeStringTest : public ScreenServices, public ::testing::WithParamInterface<PokeCase> {};

TEST_P(PokeStringTest, WritesConsecutiveCellsInItsOwnColoursAndDropsThoseOffTheScreen) {
  const PokeCase& t = GetParam();
  con.SetTextMode(t.mode);
  MarkAll();
  con.SetForeground(3);
  con.SetBackground(2);
  con.MoveCursor(5, 6);
  PokeString(con, t.column, t.row, t.text, t.fg, t.bg, t.width);
  EXPECT_EQ(Changed(), t.changed);
  ExpectCursorAndColours(5, 6, 3, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PokeStringTest,
    ::testing::Values(
        PokeCase{
            "Byline", TextMode::k80Columns, 78, 25, "by", 15, 1, 80, {"78,25=b/31", "79,25=y/31"}},
        PokeCase{"WipeCell", TextMode::k40Columns, 40, 25, "\xDB", 9, 0, 40, {"40,25=\xDB/9"}},
        PokeCase{"ContinuesOnTheNextRow40",
                 TextMode::k40Columns,
                 39,
                 3,
                 "ABC",
                 14,
                 0,
                 40,
                 {"39,3=A/14", "40,3=B/14", "1,4=C/14"}},
        PokeCase{"ContinuesOnTheNextRow80",
                 TextMode::k80Columns,
                 80,
                 1,
                 "AB",
                 7,
                 1,
                 80,
                 {"80,1=A/23", "1,2=B/23"}},
        PokeCase{"PastTheLastCellDropped",
                 TextMode::k80Columns,
                 79,
                 25,
                 "ABC",
                 15,
                 1,
                 80,
                 {"79,25=A/31", "80,25=B/31"}},
        PokeCase{"RowTwentySixDropped", TextMode::k40Columns, 1, 26, "ABC", 15, 1, 40, {}},
        PokeCase{"RowZeroDropped", TextMode::k80Columns, 5, 0, "ABC", 15, 1, 80, {}},
        PokeCase{"FarOffDropped", TextMode::k40Columns, 255, 255, "ABC", 15, 1, 40, {}},
        // Index -1: the first cell lies before the screen, the second is (1, 1).
        PokeCase{
            "NegativeIndexThenOnScreen", TextMode::k80Columns, 0, 1, "AB", 15, 1, 80, {"1,1=B/31"}},
        PokeCase{"LastCellOfRowZeroThenOnScreen",
                 TextMode::k40Columns,
                 40,
                 0,
                 "ABC",
                 12,
                 0,
                 40,
                 {"1,1=B/12", "2,1=C/12"}},
        PokeCase{"EmptyTextWritesNothing", TextMode::k80Columns, 10, 10, "", 15, 1, 80, {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ScreenServices, HideCursorLastsUntilTheNextModeSwitch) {
  for (TextMode mode : {TextMode::k40Columns, TextMode::k80Columns}) {
    con.SetTextMode(mode);
    EXPECT_TRUE(con.Screen().CursorVisible());
    HideCursor(con);
    con.WriteText("text");
    con.MoveCursor(3, 3);
    con.NewLine();
    con.ClearScreen();
    ClearArea(con, 0, 0, 5, 5);
    WriteAt(con, 2, 2, "x");
    PokeString(con, 1, 1, "y", 15, 1, con.Screen().Width());
    con.Pause(10);
    EXPECT_FALSE(con.Screen().CursorVisible()) << ::testing::PrintToString(mode);
  }
  con.SetTextMode(TextMode::k80Columns);
  EXPECT_TRUE(con.Screen().CursorVisible());
}

TEST_F(ScreenServices, SetTextModeThroughTheConsole) {
  for (const auto& [mode, width] :
       {std::pair{TextMode::k40Columns, 40}, std::pair{TextMode::k80Columns, 80}}) {
    con.SetForeground(13);
    con.SetBackground(6);
    MarkAll();
    con.MoveCursor(12, 13);
    HideCursor(con);
    con.SetTextMode(mode);
    const TextScreen& s = con.Screen();
    ASSERT_EQ(s.Width(), width);
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= width; ++c) ASSERT_EQ(s.At(c, r), (Cell{' ', 0x07})) << c << "," << r;
    EXPECT_TRUE(s.CursorVisible());
    ExpectCursorAndColours(1, 1, 7, 0);
    // Later writes use the start colours.
    con.WriteChar('k');
    EXPECT_EQ(s.At(1, 1), (Cell{'k', 0x07}));
  }
}

TEST_F(ScreenServices, ClearScreenUsesTheCurrentColours) {
  for (TextMode mode : {TextMode::k40Columns, TextMode::k80Columns}) {
    con.SetTextMode(mode);
    MarkAll();
    con.SetForeground(15);
    con.SetBackground(4);
    con.MoveCursor(8, 8);
    con.ClearScreen();
    const TextScreen& s = con.Screen();
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= s.Width(); ++c) ASSERT_EQ(s.At(c, r), (Cell{' ', 0x4F}));
    ExpectCursorAndColours(1, 1, 15, 4);
  }
}

}  // namespace
}  // namespace zq
