#include "game/round.h"

#include <gtest/gtest.h>

#include "display/playfield.h"
#include "display/title.h"
#include "support/harness.h"

namespace zq {
namespace {

using namespace zq::testing;

// The command reader and confirmations on a 3 x 3 playfield, with the play
// board set by hand.
class Commands : public ::testing::Test {
 protected:
  explicit Commands(std::vector<std::string> args = {"nosound"}) : h(std::move(args)) {}
  void SetUp() override {
    h.Init();
    h.SetUpBoard(3);
    h.g.round.play = BoardAfter(3, {kDown, kRight});  // blank in the middle
    DrawNumbers(h.g.con, h.g.round.layout, h.g.round.play, 14);
    // The hint, as the command loop picks it before reading a command.
    h.g.round.hint_tile = h.g.round.goal.TileAt(FirstMisplacedCell(h.g.round.play, h.g.round.goal));
    start_ = h.backend.Now();
  }
  // Reads one command into `command`; false when the script ran out first.
  bool Read() {
    try {
      command = ReadPlayerCommand(h.g);
      return true;
    } catch (const ScriptEnded&) {
      return false;
    }
  }
  bool IsMove(Direction d) const {
    return command.kind == CommandKind::kMove && command.direction == d;
  }
  ScriptedBackend& Keys() { return h.backend; }
  Millis start_ = 0;
  PlayerCommand command{CommandKind::kComputerPlayed};
  Harness h;
};

TEST_F(Commands, MoveKeysInEveryForm) {
  struct Case {
    bool extended;
    uint8_t code;
    Direction expected;
  } cases[] = {
      {true, kScanUp, kUp},     {true, kScanRight, kRight}, {true, kScanDown, kDown},
      {true, kScanLeft, kLeft}, {false, 'w', kUp},          {false, 'I', kUp},
      {false, '8', kUp},        {false, 'd', kRight},       {false, 'L', kRight},
      {false, '6', kRight},     {false, 's', kDown},        {false, 'k', kDown},
      {false, '2', kDown},      {false, 'A', kLeft},        {false, 'j', kLeft},
      {false, '4', kLeft},
  };
  for (const Case& c : cases) {
    h.backend.KeyAt(h.backend.Now() + 50, KeyEvent{c.extended, c.code});
    ASSERT_TRUE(Read());
    EXPECT_EQ(command.kind, CommandKind::kMove) << int(c.code);
    EXPECT_EQ(command.direction, c.expected) << int(c.code);
  }
}

TEST_F(Commands, IgnoredKeysDoNothingAndTheHintBlinks) {
  const BoardState before = h.g.round.play;
  // F7, F8, Home, PgUp, Insert, Delete, Return, Space, a letter, a semicolon.
  for (uint8_t scan : {kScanF7, kScanF8, kScanHome, kScanPageUp, kScanInsert, kScanDelete})
    Keys().Extended(scan, 100);
  Keys().Text("\r x;", 100);
  const int16_t colour = h.g.round.hint_blink.hint_colour;
  EXPECT_FALSE(Read());  // nothing finished the command before the script ran out
  EXPECT_EQ(h.g.round.play.cells, before.cells);
  EXPECT_FALSE(h.g.progress.quit_requested || h.g.round.gave_up);
  EXPECT_NE(h.g.round.hint_blink.hint_colour, colour);
}

TEST_F(Commands, FinishingKeys) {
  Keys().Key(kKeyEsc, 100);
  ASSERT_TRUE(Read());
  EXPECT_EQ(command.kind, CommandKind::kQuit);
  Keys().Extended(kScanF10, 100);
  ASSERT_TRUE(Read());
  EXPECT_EQ(command.kind, CommandKind::kQuit);
  Keys().Extended(kScanF9, 100);
  ASSERT_TRUE(Read());
  EXPECT_EQ(command.kind, CommandKind::kGiveUp);
  // The reader leaves the flags to the command loop.
  EXPECT_FALSE(h.g.progress.quit_requested || h.g.round.gave_up);
}

TEST_F(Commands, F3AndF4Toggle) {
  const TextScreen before = h.Screen();
  Keys().Extended(kScanF3, 100).Key('w', 100);
  ASSERT_TRUE(Read());
  EXPECT_TRUE(h.g.settings.sound_on);                   // was off (NoSound)
  EXPECT_EQ(h.Screen().RowText(1), before.RowText(1));  // F3 draws nothing
  Keys().Extended(kScanF3, 100).Extended(kScanF4, 100).Key('w', 100);
  ASSERT_TRUE(Read());
  EXPECT_FALSE(h.g.settings.sound_on);
  EXPECT_TRUE(h.g.settings.practice_mode);
  EXPECT_EQ(Slice(h.Screen(), 1, 15, 27), "Practice Mode");
  Keys().Extended(kScanF4, 100).Key('w', 100);
  ASSERT_TRUE(Read());
  EXPECT_FALSE(h.g.settings.practice_mode);
  for (int c = 1; c <= 40; ++c) EXPECT_EQ(h.Screen().At(c, 1), before.At(c, 1)) << c;
}

TEST_F(Commands, GoalViewShowsTheGoalUntilAKey) {
  h.backend.RecordFrames(true);
  Keys().Extended(kScanF5, 100).Key('x', 500).Key('w', 100);
  ASSERT_TRUE(Read());
  EXPECT_TRUE(IsMove(kUp));  // 'x' closed the view and was used up
  const TextScreen* view = h.backend.ScreenAt(start_ + 400);
  ASSERT_NE(view, nullptr);
  // The goal in light cyan; its blank (cell 9) as two spaces on blue.
  EXPECT_EQ(Slice(*view, 10, 17, 18), " 1");
  EXPECT_EQ(view->At(18, 10).attr, 11 + 16);
  EXPECT_EQ(Slice(*view, 12, 20, 21), " 5");
  EXPECT_EQ(Slice(*view, 14, 23, 24), "  ");
  EXPECT_EQ(view->At(23, 14).attr, 11 + 16);
  // Back: the play board in yellow, its blank in the middle.
  EXPECT_EQ(h.Screen().At(20, 12).ch, 0xDB);
  EXPECT_EQ(Slice(h.Screen(), 10, 17, 18), " 1");
}

TEST_F(Commands, GoalViewLeftWithTheLeftArrowPlaysDown) {
  Keys().Extended(kScanF5, 100).Extended(kScanLeft, 300);
  ASSERT_TRUE(Read());
  EXPECT_TRUE(IsMove(kDown));  // 75 is K
}

// Confirmation answers on the title row.
struct ConfirmCase {
  bool extended;
  uint8_t code;
  bool confirms;
};

class Confirm : public Commands, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(Confirm, Answer) {
  const ConfirmCase& c = GetParam();
  h.backend.RecordFrames(true);
  h.backend.KeyAt(start_ + 200, KeyEvent{c.extended, c.code});
  bool confirmed = !c.confirms;
  try {
    confirmed = ConfirmPrompt(h.con, h.g.round, LookOf(h.g), "Quit");
  } catch (const ScriptEnded&) {
    FAIL() << "the prompt did not return";
  }
  const TextScreen* asking = h.backend.ScreenAt(start_ + 150);
  ASSERT_NE(asking, nullptr);
  EXPECT_EQ(Slice(*asking, 1, 10, 29), "Quit, are you sure ?");
  EXPECT_EQ(asking->At(10, 1).attr, 14 + 16);
  EXPECT_EQ(confirmed, c.confirms);
  const TextScreen& s = h.Screen();
  if (c.confirms) {
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 40; ++col)
        ASSERT_EQ(s.At(col, r), (Cell{0xDB, 0})) << col << "," << r;
  } else {
    for (int col = 1; col <= 40; ++col)
      EXPECT_EQ(s.At(col, 1), (Cell{0xDB, h.g.progress.field_colour}));
    EXPECT_EQ(s.Foreground(), 14);
    EXPECT_EQ(s.Background(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Confirm,
    ::testing::Values(ConfirmCase{false, 'Y', true}, ConfirmCase{false, 'y', true},
                      ConfirmCase{false, 'N', false}, ConfirmCase{false, kKeyEsc, false},
                      ConfirmCase{false, kKeyReturn, false}, ConfirmCase{true, kScanF10, false}));

TEST_F(Commands, GiveUpQuestionIsCentred) {
  h.backend.RecordFrames(true);
  Keys().Key('n', 200);
  EXPECT_FALSE(ConfirmPrompt(h.con, h.g.round, LookOf(h.g), "Give up"));
  EXPECT_EQ(Slice(*h.backend.ScreenAt(start_ + 150), 1, 8, 30), "Give up, are you sure ?");
}

TEST_F(Commands, F10AtTheQuestionDeclinesAndItsCodeIsAMoveRight) {
  Keys().Extended(kScanF10, 200);
  EXPECT_FALSE(ConfirmPrompt(h.con, h.g.round, LookOf(h.g), "Quit"));
  ASSERT_TRUE(Read());
  EXPECT_TRUE(IsMove(kRight));  // 68 is D
}

class PracticeCommands : public Commands {
 protected:
  PracticeCommands() : Commands({"nosound", "practice"}) {}
};

TEST_F(PracticeCommands, DeclinedQuestionLeavesTheTitleRowEmpty) {
  ASSERT_EQ(Slice(h.Screen(), 1, 15, 27), "Practice Mode");
  Keys().Key('n', 200);
  EXPECT_FALSE(ConfirmPrompt(h.con, h.g.round, LookOf(h.g), "Give up"));
  for (int col = 1; col <= 40; ++col) EXPECT_EQ(h.Screen().At(col, 1).ch, 0xDB);
  EXPECT_TRUE(h.g.settings.practice_mode);
}

TEST_F(Commands, HelpKeysRebuildThePlayfieldAndAreNotMoves) {
  const BoardState before = h.g.round.play;
  Keys().Extended(kScanF1, 100).Key(kKeyReturn, 500).Extended(kScanF2, 500);
  for (int i = 0; i < 9; ++i) Keys().Key(kKeyReturn, 300);
  EXPECT_FALSE(Read());  // still waiting for a command
  EXPECT_EQ(h.g.round.play.cells, before.cells);
  const TextScreen& s = h.Screen();
  EXPECT_EQ(s.Width(), 40);
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.At(16, 9).ch, 0xDA);   // the frame is back
  EXPECT_EQ(s.At(20, 12).ch, 0xDB);  // and the blank
}

// F1 and F2 each show their own pages, and neither the other's; both end
// with the prompt to resume the game, never the start screen's to play it.
struct HelpCase {
  const char* name;
  uint8_t scan;
  int pages;
  const char* heading;        // row 2, from column 3
  const char* other_heading;  // the other key's
};

class HelpKeys : public Commands, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpKeys, ShowTheirOwnPages) {
  const HelpCase& c = GetParam();
  h.backend.RecordFrames(true);
  Keys().Extended(c.scan, 100);
  for (int i = 0; i < c.pages; ++i) Keys().Key(kKeyReturn, 500);
  EXPECT_FALSE(Read());  // back to waiting for a command
  bool own = false, other = false, resume = false, play = false;
  for (const Frame& f : h.backend.Frames()) {
    if (f.screen.Width() != 80) continue;
    const std::string heading = f.screen.RowText(2).substr(2);
    const std::string prompt = f.screen.RowText(23).substr(2);
    own = own || heading.starts_with(c.heading);
    other = other || heading.starts_with(c.other_heading);
    resume = resume || prompt.starts_with("Press Return to resume the game.");
    play = play || prompt.starts_with("Press Return to play the game.");
  }
  EXPECT_TRUE(own);
  EXPECT_FALSE(other);
  EXPECT_TRUE(resume);
  EXPECT_FALSE(play);
  EXPECT_EQ(h.Screen().Width(), 40);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HelpKeys,
    ::testing::Values(HelpCase{"F1", kScanF1, 1, "Quick Reference", "The rules of the game"},
                      HelpCase{"F2", kScanF2, 9, "The rules of the game", "Quick Reference"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zq
