#include <gtest/gtest.h>

#include "support/harness.h"

namespace zq {
namespace {

using namespace zq::testing;

// A solved board of size n whose praise text can only be `praise`.
struct Celebration {
  Celebration(int16_t n, int praise, bool sound)
      : h(sound ? std::vector<std::string>{} : std::vector<std::string>{"nosound"}) {
    h.Init();
    h.SetUpBoard(n);
    h.g.round.play = h.g.round.goal;
    for (int i = 1; i <= n; ++i) h.g.progress.praise_used[static_cast<size_t>(i)] = (i != praise);
    h.backend.RecordFrames(true);
  }
  Harness h;
};

struct StepCase {
  int16_t n;
  int praise;
  int steps;         // steps of the whole text
  int letter_steps;  // steps that write a letter (each with a tone)
  const char* text;
  int first_column;
};

class CelebrationSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(CelebrationSteps, SilentEveryStepPausesFiveMs) {
  const StepCase& c = GetParam();
  Celebration cel(c.n, c.praise, false);
  const Millis t0 = cel.h.backend.Now();
  Celebrate(cel.h.g, 15, 1);
  EXPECT_EQ(cel.h.backend.Now() - t0, 5 * c.steps + 2000);
  const TextScreen& s = cel.h.Screen();
  const int len = static_cast<int>(std::string(c.text).size());
  EXPECT_EQ(Slice(s, 2, c.first_column, c.first_column + len - 1), c.text);
  EXPECT_EQ(s.At(c.first_column, 2).attr, 15 + 16);
  // The trail has closed up: every other cell of row 2 is a fill block.
  for (int col = 1; col <= 40; ++col) {
    if (col >= c.first_column && col < c.first_column + len) continue;
    EXPECT_EQ(s.At(col, 2).ch, 0xDB) << col;
    EXPECT_EQ(s.At(col, 2).attr & 0x0F, cel.h.g.progress.field_colour) << col;
  }
  EXPECT_TRUE(cel.h.backend.SpeakerEvents().empty());
}

TEST_P(CelebrationSteps, WithSoundOnlyLetterStepsTakeTimeEachWithAFallingTone) {
  const StepCase& c = GetParam();
  Celebration cel(c.n, c.praise, true);
  const size_t before = cel.h.backend.SpeakerEvents().size();
  const Millis t0 = cel.h.backend.Now();
  Celebrate(cel.h.g, 15, 1);
  EXPECT_EQ(cel.h.backend.Now() - t0, 5 * c.letter_steps + 2000);
  std::vector<int> tones;
  const auto& ev = cel.h.backend.SpeakerEvents();
  for (size_t i = before; i < ev.size(); ++i)
    if (ev[i].frequency != 0) tones.push_back(ev[i].frequency);
  std::vector<int> expected;
  const int len = static_cast<int>(std::string(c.text).size());
  for (int t = c.first_column; t < c.first_column + len; ++t)
    for (int column = 40; column >= t; --column) expected.push_back((column - 1) * 200);
  EXPECT_EQ(tones, expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, CelebrationSteps,
                         ::testing::Values(StepCase{4, 4, 171, 123, "Wow...", 18},
                                           StepCase{8, 8, 725, 525, "Did you play this a lot ?", 8},
                                           StepCase{3, 1, 319, 231, "Well done !", 15}),
                         [](const ::testing::TestParamInfo<StepCase>& p) {
                           return "Praise" + std::to_string(p.param.praise);
                         });

TEST(Praise, NeverTheSameTextTwiceAndWithinTheSize) {
  Harness h({"nosound"});
  h.Init();
  std::vector<int> picked;
  for (int16_t n = 3; n <= 10; ++n) {
    const int i = PickPraise(h.g.con, h.g.progress, n);
    EXPECT_GE(i, 1);
    EXPECT_LE(i, n);
    for (int earlier : picked) EXPECT_NE(i, earlier);
    picked.push_back(i);
  }
}

TEST(EndRound, PlayfieldColourCycleSkipsGiveUps) {
  Harness h({"nosound"});
  h.Init();
  h.SetUpBoard(3);
  ApplyMove(h.g.round.play, IsLegalMove(h.g.round.play, kUp) ? kUp : kDown);
  if (IsSolved(h.g.round.play, h.g.round.goal)) GTEST_SKIP() << "seed gave a solved board";
  std::vector<int> colours;
  for (int round = 0; round < 9; ++round) {
    colours.push_back(h.g.progress.field_colour);
    h.g.round.gave_up = false;
    EndRound(h.g);
  }
  colours.push_back(h.g.progress.field_colour);
  EXPECT_EQ(colours, (std::vector<int>{9, 10, 11, 12, 13, 14, 6, 8, 9, 10}));
  h.g.round.gave_up = true;
  EndRound(h.g);
  EXPECT_EQ(h.g.progress.field_colour, 10);
  EXPECT_FALSE(h.g.progress.first_round);
  const TextScreen& s = h.Screen();
  EXPECT_EQ(s.Width(), 80);
  EXPECT_EQ(s.Foreground(), 7);
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(h.g.progress.last_solved_level, 0);
}

TEST(EndRound, SolvedRoundIsCelebratedThenWipedToBlack) {
  Celebration cel(3, 2, false);
  cel.h.g.settings.practice_mode = true;
  EndRound(cel.h.g);
  EXPECT_EQ(cel.h.g.progress.last_solved_level, 1);
  EXPECT_FALSE(cel.h.g.progress.quit_requested);
  bool saw_praise = false, saw_black = false;
  for (const Frame& f : cel.h.backend.Frames()) {
    if (f.screen.Width() != 40) continue;
    if (Slice(f.screen, 2, 12, 29) == "You deserve a kiss") {
      saw_praise = true;
      // The title row was cleared first, even in practice mode.
      EXPECT_EQ(f.screen.At(15, 1).ch, 0xDB);
    }
    if (saw_praise && f.screen.At(1, 1) == Cell{0xDB, 0} && f.screen.At(40, 25) == Cell{0xDB, 0})
      saw_black = true;
  }
  EXPECT_TRUE(saw_praise);
  EXPECT_TRUE(saw_black);
}

}  // namespace
}  // namespace zq
