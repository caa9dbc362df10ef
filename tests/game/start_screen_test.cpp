#include <gtest/gtest.h>

#include "support/harness.h"

namespace zq {
namespace {

using namespace zq::testing;

// Runs the start screen of the first round alone, on a scripted console.
struct StartRun {
  explicit StartRun(int16_t last_solved = 0, bool ask = true) {
    h.Init();
    h.g.progress.last_solved_level = last_solved;
    ask_ = ask;
  }
  bool Run() {
    try {
      choice = StartScreen(h.con, h.g.progress, ask_);
      return true;
    } catch (const ScriptEnded&) {
      return false;
    }
  }
  Harness h{{"nosound"}};
  bool ask_;
  RoundChoice choice{0, 0};
};

TEST(StartScreen, FrameQuestionsAndConfirmation) {
  StartRun r;
  r.h.backend.RecordFrames(true);
  r.h.backend.Key('n', 3600).Key('3', 100).Key('r', 100).Key('y', 100);
  ASSERT_TRUE(r.Run());
  EXPECT_EQ(r.choice.size, 5);
  EXPECT_EQ(r.choice.goal_pattern, 'R');

  // At the instructions question.
  const TextScreen* ask = r.h.backend.ScreenAt(3590);
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->Width(), 80);
  EXPECT_EQ(Slice(*ask, 10, 27, 52), "Do you want instructions ?");
  EXPECT_EQ(Slice(*ask, 12, 18, 61), "Press Y for yes or just press anykey for no.");
  EXPECT_EQ(ask->At(27, 10).attr, 15);
  EXPECT_FALSE(ask->CursorVisible());
  // The frame and row 25.
  EXPECT_EQ(ask->At(1, 1).ch, 0xC9);
  EXPECT_EQ(ask->At(80, 1).ch, 0xBB);
  EXPECT_EQ(ask->At(1, 24).ch, 0xC8);
  EXPECT_EQ(ask->At(80, 24).ch, 0xBC);
  EXPECT_EQ(ask->At(2, 24).ch, 0xCD);
  EXPECT_EQ(ask->At(1, 12).ch, 0xBA);
  EXPECT_EQ(ask->At(80, 12).attr, 9);
  EXPECT_EQ(Slice(*ask, 25, 1, 51), " Zanquilo Version 2" + std::string(32, ' '));
  EXPECT_EQ(ask->RowText(25).substr(51).size(), 29u);
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(ask->At(c, 25).attr, 15 + 16);

  const TextScreen& s = r.h.Screen();
  EXPECT_EQ(Slice(s, 7, 32, 44), "Level (1-8) ?");
  EXPECT_EQ(Slice(s, 9, 27, 49), "You have chosen level 3");
  EXPECT_EQ(s.At(27, 9).attr, 14);
  EXPECT_EQ(Slice(s, 11, 22, 56), "Goal Pattern ([R]andom / [U]sual) ?");
  EXPECT_EQ(Slice(s, 13, 22, 57), "You have chosen random goal pattern.");
  EXPECT_EQ(Slice(s, 15, 27, 49), "Is everything OK (y/n)?");
  EXPECT_EQ(Slice(s, 17, 30, 44), "Constructing...");
  EXPECT_EQ(s.At(30, 17).attr, 14);
  // The question of the instructions is gone.
  EXPECT_EQ(Slice(s, 10, 27, 52), std::string(26, ' '));
}

TEST(StartScreen, EscAndNoRestartTheDialog) {
  StartRun r;
  // Esc at the pattern, N at the confirmation, Esc at the confirmation, then yes.
  r.h.backend.Key('n', 3600)
      .Key('2', 100)
      .Key(kKeyEsc, 100)
      .Key('4', 100)
      .Key('u', 100)
      .Key('n', 100)
      .Key('5', 100)
      .Key('U', 100)
      .Key(kKeyEsc, 100)
      .Key('8', 100)
      .Key('u', 100)
      .Key('Y', 100);
  ASSERT_TRUE(r.Run());
  EXPECT_EQ(r.choice.size, 10);
  EXPECT_EQ(r.choice.goal_pattern, 'U');
  EXPECT_EQ(Slice(r.h.Screen(), 9, 27, 49), "You have chosen level 8");
  EXPECT_EQ(Slice(r.h.Screen(), 13, 22, 56), "You have chosen usual goal pattern.");
}

TEST(StartScreen, KeysOutsideTheRangesAreIgnored) {
  StartRun r(5, false);  // levels 6 to 8 on offer, no instructions question
  r.h.backend.RecordFrames(true);
  r.h.backend.Text("15090", 100).Key(kKeyEsc, 100).Key('6', 100);  // only 6 counts
  r.h.backend.Text("xq", 100).Extended(kScanF1, 100).Key('R', 100);
  r.h.backend.Text("a", 100).Key(kKeyReturn, 100).Key('y', 100);
  ASSERT_TRUE(r.Run());
  EXPECT_EQ(r.choice.size, 8);
  EXPECT_EQ(r.choice.goal_pattern, 'R');
  const TextScreen* at_level = r.h.backend.ScreenAt(550);
  ASSERT_NE(at_level, nullptr);
  EXPECT_EQ(Slice(*at_level, 7, 32, 44), "Level (6-8) ?");
  EXPECT_EQ(Slice(*at_level, 9, 27, 49), std::string(23, ' '));  // nothing chosen yet
}

TEST(StartScreen, ExtendedKeyAtInstructionsAnswersNoAndItsScanCodeIsTheLevel) {
  StartRun r;
  // An extended key whose scan code happens to be the code of '3': its 0
  // answers the question, its scan code is the first code the level question reads.
  r.h.backend.Extended('3', 3600).Key('u', 100).Key('y', 100);
  ASSERT_TRUE(r.Run());
  EXPECT_EQ(r.choice.size, 5);
}

TEST(StartScreen, YesShowsTheHelpBeforeTheDialog) {
  StartRun r;
  r.h.backend.RecordFrames(true);
  r.h.backend.Key('y', 3600);
  for (int page = 0; page < 9; ++page) r.h.backend.Key(kKeyReturn, 200);
  r.h.backend.Key('1', 200).Key('u', 100).Key('y', 100);
  ASSERT_TRUE(r.Run());
  EXPECT_EQ(r.choice.size, 3);
  const TextScreen* last_page = r.h.backend.ScreenAt(3600 + 9 * 200 - 10);
  ASSERT_NE(last_page, nullptr);
  EXPECT_EQ(Slice(*last_page, 23, 3, 32), "Press Return to play the game.");
}

}  // namespace
}  // namespace zq
