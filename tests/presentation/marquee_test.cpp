#include "presentation/marquee.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "support/harness.h"

namespace zq {
namespace {

using testing::ScreenRig;

constexpr uint8_t kFrameEdge = 0xCD;
constexpr uint8_t kFrameAttr = 0x09;

// An 80-column screen whose top row is the frame's edge.
struct MarqueeRig : ScreenRig {
  explicit MarqueeRig(const std::string& text = "ZANQUILO", uint16_t delay = 350)
      : ScreenRig(1, TextMode::k80Columns), marquee(SetMarquee(text, delay)) {
    for (int i = 0; i < 80; ++i) con.Screen().PutCell(i, Cell{kFrameEdge, kFrameAttr});
  }
  void Intro() { MarqueeIntro(con, marquee); }
  void Step() { MarqueeStep(con, marquee); }
  const Cell& Top(int column) const { return con.Screen().At(column, 1); }
  int LettersShown(const TextScreen& s) const {
    int n = 0;
    for (int column = 1; column <= 80; ++column)
      if (s.At(column, 1).ch != kFrameEdge) ++n;
    return n;
  }
  MarqueeState marquee;
};

TEST(SetMarquee, StartValues) {
  MarqueeRig rig;
  const MarqueeState& m = rig.marquee;
  EXPECT_EQ(m.text, "ZANQUILO");
  EXPECT_EQ(m.length, 8);
  EXPECT_EQ(m.base_column, 30);
  EXPECT_EQ(m.letter_index, 1);
  EXPECT_EQ(m.colour, 9);
  EXPECT_EQ(m.letter_delay, 350);

  rig.marquee = SetMarquee(std::string(300, 'A'), 0);
  EXPECT_EQ(rig.marquee.length, 255);
  EXPECT_EQ(rig.marquee.text.size(), 255u);
}

TEST(MarqueeIntro, WritesTheLettersOneByOneInYellowAtColumns32To46) {
  MarqueeRig rig;
  rig.Intro();
  const std::string title = "ZANQUILO";
  for (int i = 0; i < 8; ++i) {
    const auto letter = static_cast<uint8_t>(title[static_cast<size_t>(i)]);
    EXPECT_EQ(rig.Top(32 + 2 * i), (Cell{letter, 14})) << i;
    // The frame shows between the letters.
    EXPECT_EQ(rig.Top(33 + 2 * i), (Cell{kFrameEdge, kFrameAttr})) << i;
  }
  EXPECT_EQ(rig.Top(31), (Cell{kFrameEdge, kFrameAttr}));
  EXPECT_EQ(rig.LettersShown(rig.con.Screen()), 8);

  // Eight pauses of 350 ms and a last one of 700 ms.
  EXPECT_EQ(rig.backend.Now(), 8 * 350 + 700);
  for (int i = 1; i <= 8; ++i) {
    const TextScreen* s = rig.backend.ScreenAt(350 * (i - 1));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(rig.LettersShown(*s), i) << "at " << 350 * (i - 1);
  }
  // The cycle was not touched: the first step after the intro is letter 1
  // in colour 9.
  EXPECT_EQ(rig.marquee.letter_index, 1);
  EXPECT_EQ(rig.marquee.colour, 9);
}

struct IntroKeyCase {
  const char* what;
  std::vector<ScriptedKey> keys;
  Millis intro_ends_at;
  uint16_t delay_after;
  std::vector<uint8_t> codes_left;  // what the next question reads
};

TEST(MarqueeIntro, KeysPressedDuringTheIntro) {
  const KeyEvent a{false, 'a'};
  const KeyEvent up{true, kScanUp};
  const std::vector<IntroKeyCase> cases = {
      // Noticed after letter 2 (written at 350), the pause already running
      // finished first; letters 3 to 8 and the final pause take no time.
      {"a key in the first pause", {{100, a}}, 350, 0, {}},
      {"a key before the intro", {{0, a}}, 0, 0, {}},
      // One code per letter: the 0 at letter 2, the scan code at letter 3,
      // 'a' at letter 4.
      {"an extended key and a letter", {{100, up}, {100, a}}, 350, 0, {}},
      // Noticed at letter 7 (written at 2100): its 0 there, its scan code at
      // letter 8, and the 'a' is left for the question that follows.
      {"an extended key near the end", {{2000, up}, {2000, a}}, 2100, 0, {'a'}},
      // After letter 8 (written at 2450) nothing looks at the keyboard.
      {"a key in the pause after the last letter", {{2500, a}}, 3500, 350, {'a'}},
      {"a key in the final pause", {{3000, up}}, 3500, 350, {0, 72}},
  };
  for (const IntroKeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    MarqueeRig rig;
    for (const ScriptedKey& k : c.keys) rig.backend.KeyAt(k.at, k.key);
    rig.Intro();
    EXPECT_EQ(rig.backend.Now(), c.intro_ends_at);
    EXPECT_EQ(rig.marquee.letter_delay, c.delay_after);
    EXPECT_EQ(rig.LettersShown(rig.con.Screen()), 8);
    std::vector<uint8_t> left;
    while (rig.con.KeyWaiting()) left.push_back(rig.con.GetKey());
    EXPECT_EQ(left, c.codes_left);
  }
}

TEST(MarqueeIntro, AfterAKeyEveryLaterIntroIsInstant) {
  MarqueeRig rig;
  rig.backend.KeyAt(10, KeyEvent{false, ' '});
  rig.Intro();
  const Millis after_first = rig.backend.Now();
  rig.FillScreen(kFrameEdge, kFrameAttr);
  rig.Intro();
  EXPECT_EQ(rig.backend.Now(), after_first);
  EXPECT_EQ(rig.LettersShown(rig.con.Screen()), 8);
}

TEST(MarqueeStep, ColourCycleAcrossWaits) {
  MarqueeRig rig;
  const std::string title = "ZANQUILO";
  // 9 once, then 10 to 15 over and over; letters 1 to 8 over and over.
  std::vector<int> colours, columns;
  for (int step = 0; step < 20; ++step) {
    const int index = rig.marquee.letter_index;
    const Millis before = rig.backend.Now();
    rig.Step();
    EXPECT_EQ(rig.backend.Now() - before, 20);
    const Cell& cell = rig.Top(30 + 2 * index);
    EXPECT_EQ(cell.ch, title[static_cast<size_t>(index - 1)]);
    colours.push_back(cell.attr);
    columns.push_back(30 + 2 * index);
    // A wait loop in between (another question) does not disturb the cycle.
    if (step == 9) rig.con.SetForeground(15);
  }
  EXPECT_EQ(colours, (std::vector<int>{9,  10, 11, 12, 13, 14, 15, 10, 11, 12,
                                       13, 14, 15, 10, 11, 12, 13, 14, 15, 10}));
  EXPECT_EQ(columns, (std::vector<int>{32, 34, 36, 38, 40, 42, 44, 46, 32, 34,
                                       36, 38, 40, 42, 44, 46, 32, 34, 36, 38}));
  // The step leaves its colour as the current foreground.
  EXPECT_EQ(rig.con.Screen().Foreground(), 10);
}

TEST(MarqueeStep, IntroLeavesTheCycleWhereTheLastWaitLeftIt) {
  MarqueeRig rig("ZANQUILO", 0);
  for (int i = 0; i < 3; ++i) rig.Step();
  rig.Intro();
  EXPECT_EQ(rig.Top(38).attr, 14);  // the intro writes yellow
  rig.Step();
  EXPECT_EQ(rig.Top(38), (Cell{'Q', 12}));
}

TEST(MarqueeStep, ASpaceIsNeverWrittenAndCostsAStep) {
  // "A B": letters in columns 37 and 41, the space would be column 39.
  MarqueeRig rig("A B", 350);
  EXPECT_EQ(rig.marquee.base_column, 35);
  rig.Intro();
  EXPECT_EQ(rig.Top(39), (Cell{kFrameEdge, kFrameAttr}));
  EXPECT_EQ(rig.backend.Now(), 350 + 350 + 700);  // no pause for the space

  rig.Step();  // 'A' in 9
  const Millis before_space = rig.backend.Now();
  rig.Step();  // the space: nothing written, colour kept
  EXPECT_EQ(rig.backend.Now() - before_space, 20);
  EXPECT_EQ(rig.Top(39), (Cell{kFrameEdge, kFrameAttr}));
  EXPECT_EQ(rig.marquee.colour, 10);
  EXPECT_EQ(rig.marquee.letter_index, 3);
  rig.Step();  // 'B' in 10
  EXPECT_EQ(rig.Top(41), (Cell{'B', 10}));
  EXPECT_EQ(rig.marquee.letter_index, 1);
  rig.Step();
  EXPECT_EQ(rig.Top(37), (Cell{'A', 11}));
}

}  // namespace
}  // namespace zq
