#include "presentation/help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/screen_services.h"
#include "presentation/marquee.h"
#include "support/harness.h"

namespace zq {
namespace {

using testing::ScreenRig;

constexpr Cell kOutside{0xB1, 0x19};  // stands in for the frame and row 25
constexpr char kPlayPrompt[] = "Press Return to play the game.";
constexpr char kResumePrompt[] = "Press Return to resume the game.";

// The golden screens hold rows 2 to 23, columns 3 to 79, in UTF-8; a cell
// nothing wrote (blanked: a space, black on black) is shown as a middle dot.
std::vector<std::string> LoadGolden(const std::string& name) {
  // Not beside __FILE__: a package build maps the source folder's name away.
  const auto path = std::filesystem::path(ZQ_GOLDEN_DIR) / name;
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> HelpArea(const TextScreen& s) {
  std::vector<std::string> lines;
  for (int row = 2; row <= 23; ++row) {
    std::string line;
    for (int column = 3; column <= 79; ++column) {
      const Cell& c = s.At(column, row);
      AppendUtf8(line, (c.ch == ' ' && c.attr == 0) ? U'\u00B7' : Cp437ToUnicode(c.ch));
    }
    lines.push_back(line);
  }
  return lines;
}

// Help lines in the help colour, the prompt row in yellow, and nothing
// outside the help area touched but the marquee's letters on row 1.
void ExpectColoursAndFrame(const TextScreen& s, uint8_t help_attr) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell& c = s.At(column, row);
      const bool area = row >= 2 && row <= 23 && column >= 3 && column <= 79;
      if (area) {
        if (c.attr == 0) continue;
        ASSERT_EQ(c.attr, row == 23 ? 0x0E : help_attr) << column << "," << row;
      } else if (!(row == 1 && column >= 32 && column <= 46 && column % 2 == 0)) {
        ASSERT_EQ(c, kOutside) << column << "," << row;
      }
    }
  }
}

std::vector<int> LetterColours(const TextScreen& s) {
  std::vector<int> colours;
  for (int column = 32; column <= 46; column += 2) colours.push_back(s.At(column, 1).attr);
  return colours;
}

struct HelpRig : ScreenRig {
  HelpRig() : ScreenRig(1, TextMode::k80Columns), marquee(SetMarquee("ZANQUILO", 350)) {
    FillScreen(kOutside.ch, kOutside.attr);
  }
  void Rules(std::string_view prompt) { ShowRules(con, marquee, help_colour, prompt); }
  void QuickReference() { ShowQuickReference(con, marquee, help_colour); }
  MarqueeState marquee;
  int help_colour = 15;
};

TEST(ShowRules, NinePagesTurnedWithReturnOnly) {
  HelpRig rig;
  // Page 1 also gets keys that must not turn it: letters, Esc, a function
  // key and an arrow (0 and a scan code each).
  rig.backend.KeyAt(200, {false, 'a'});
  rig.backend.KeyAt(300, {false, kKeyEsc});
  rig.backend.KeyAt(400, {true, kScanF1});
  rig.backend.KeyAt(500, {true, kScanUp});
  rig.backend.KeyAt(600, {false, ' '});
  rig.backend.KeyAt(700, {false, 'Y'});
  for (int page = 1; page <= 9; ++page) rig.backend.KeyAt(1000 * page, {false, kKeyReturn});

  rig.Rules(kPlayPrompt);
  EXPECT_EQ(rig.backend.Now(), 9000);
  EXPECT_EQ(rig.backend.KeysLeft(), 0u);

  for (int page = 1; page <= 9; ++page) {
    SCOPED_TRACE(::testing::Message() << "page " << page);
    const TextScreen* s = rig.backend.ScreenAt(1000 * page - 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(HelpArea(*s), LoadGolden("page" + std::to_string(page) + ".txt"));
    ExpectColoursAndFrame(*s, 0x0F);
  }
  // Keys other than Return were read and dropped while page 1 stayed.
  EXPECT_EQ(HelpArea(*rig.backend.ScreenAt(750)), LoadGolden("page1.txt"));

  // The last page stays, the prompt's colour too.
  EXPECT_EQ(HelpArea(rig.con.Screen()), LoadGolden("page9.txt"));
  EXPECT_EQ(rig.con.Screen().Foreground(), 14);
}

TEST(ShowRules, TheMarqueeCyclesWhileAPageWaits) {
  HelpRig rig;
  for (int page = 1; page <= 9; ++page) rig.backend.KeyAt(1000 * page, {false, kKeyReturn});
  rig.Rules(kPlayPrompt);
  // A step of 20 ms per empty poll: 50 on each of the nine pages.
  const int steps = 9 * 50;
  EXPECT_EQ(rig.marquee.letter_index, steps % 8 + 1);
  EXPECT_EQ(rig.marquee.colour, 10 + (steps - 1) % 6);
  // Row 1 moves between two polls of the same page.
  const TextScreen* a = rig.backend.ScreenAt(500);
  const TextScreen* b = rig.backend.ScreenAt(520);
  ASSERT_TRUE(a && b);
  EXPECT_NE(LetterColours(*a), LetterColours(*b));
}

TEST(ShowRules, TheCallersPromptOnTheLastPage) {
  for (const char* prompt : {kPlayPrompt, kResumePrompt}) {
    SCOPED_TRACE(prompt);
    HelpRig rig;
    for (int page = 1; page <= 9; ++page) rig.backend.KeyAt(100 * page, {false, kKeyReturn});
    rig.Rules(prompt);
    const TextScreen& s = rig.con.Screen();
    const std::string row23 = s.RowText(23);
    EXPECT_EQ(row23.substr(2, std::string(prompt).size()), prompt);
    EXPECT_EQ(s.At(3, 23).attr, 0x0E);
    EXPECT_EQ(s.At(3 + static_cast<int>(std::string(prompt).size()), 23), (Cell{' ', 0}));
    // The earlier pages' own prompt was shown in the same place.
    const TextScreen* page8 = rig.backend.ScreenAt(799);
    ASSERT_NE(page8, nullptr);
    EXPECT_EQ(page8->RowText(23).substr(2, 24), "Press Return to continue");
  }
}

TEST(ShowRules, TextInTheHelpColourAfterEveryTurn) {
  // The marquee leaves its own colour current during each wait; every page
  // is written in the help colour all the same.
  HelpRig rig;
  rig.help_colour = 11;
  for (int page = 1; page <= 9; ++page) rig.backend.KeyAt(1000 * page, {false, kKeyReturn});
  rig.Rules(kPlayPrompt);
  for (int page = 1; page <= 9; ++page) {
    SCOPED_TRACE(::testing::Message() << "page " << page);
    ExpectColoursAndFrame(*rig.backend.ScreenAt(1000 * page - 1), 0x0B);
  }
}

TEST(ShowQuickReference, AgainstItsTableAndLeftOnTheScreen) {
  HelpRig rig;
  rig.backend.KeyAt(100, {false, kKeyEsc});
  rig.backend.KeyAt(200, {false, 'q'});
  rig.backend.KeyAt(300, {true, kScanF10});
  rig.backend.KeyAt(500, {false, kKeyReturn});
  rig.QuickReference();
  EXPECT_EQ(rig.backend.Now(), 500);
  EXPECT_EQ(HelpArea(*rig.backend.ScreenAt(499)), LoadGolden("quick_reference.txt"));
  EXPECT_EQ(HelpArea(rig.con.Screen()), LoadGolden("quick_reference.txt"));
  ExpectColoursAndFrame(rig.con.Screen(), 0x0F);
  EXPECT_EQ(rig.marquee.letter_index, 25 % 8 + 1);
}

TEST(ShowQuickReference, StartsOnABlankedArea) {
  HelpRig rig;
  // A full help area of leftovers, as a longer earlier screen would leave.
  for (int row = 2; row <= 23; ++row) WriteAt(rig.con, 3, row, std::string(77, '#'));
  rig.backend.KeyAt(40, {false, kKeyReturn});
  rig.QuickReference();
  EXPECT_EQ(HelpArea(rig.con.Screen()), LoadGolden("quick_reference.txt"));
}

TEST(WaitForReturn, PromptThenBlankAreaInTheHelpColour) {
  HelpRig rig;
  rig.help_colour = 11;
  WriteAt(rig.con, 3, 2, "leftover");
  rig.backend.KeyAt(60, {true, kScanDown});
  rig.backend.KeyAt(80, {false, 'x'});
  rig.backend.KeyAt(100, {false, kKeyReturn});
  WaitForReturn(rig.con, rig.marquee, rig.help_colour);
  EXPECT_EQ(rig.backend.Now(), 100);
  const TextScreen* waiting = rig.backend.ScreenAt(99);
  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(waiting->RowText(23).substr(2, 24), "Press Return to continue");
  EXPECT_EQ(waiting->At(3, 23).attr, 0x0E);
  EXPECT_EQ(waiting->RowText(2).substr(2, 8), "leftover");

  const TextScreen& s = rig.con.Screen();
  for (int row = 2; row <= 23; ++row)
    for (int column = 3; column <= 79; ++column)
      ASSERT_EQ(s.At(column, row), (Cell{' ', 0})) << column << "," << row;
  ExpectColoursAndFrame(s, 0x0B);
  EXPECT_EQ(s.Foreground(), 11);
  EXPECT_EQ(rig.backend.KeysLeft(), 0u);
}

}  // namespace
}  // namespace zq
