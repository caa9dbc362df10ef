#include <gtest/gtest.h>

#include <set>

#include "display/playfield.h"
#include "support/harness.h"

namespace zq {
namespace {

using namespace zq::testing;

constexpr Millis kAfterStart = 4000;  // the start screen is answered, the round is drawn
constexpr Millis kRoundGap = 15'000;  // celebration, wipe and the next intro are over

// Puts the play board one Left move from the goal after the next command.
struct OneMoveFromGoal {
  explicit OneMoveFromGoal(GameState& g) {
    g.after_command = [this](const GameState& gs) {
      if (!armed) return;
      armed = false;
      auto& state = const_cast<GameState&>(gs);
      state.round.play = state.round.goal;
      // The goal's blank is in the last cell (usual goals): Right, then Left solves.
      ApplyMove(state.round.play, kRight);
      DrawNumbers(state.con, state.round.layout, state.round.play, 14);
    };
  }
  bool armed = true;
};

// A round that is solved: any command, then the solving Left.
void SolveRound(ScriptedBackend& b, char level, Millis gap) {
  b.Key(static_cast<uint8_t>(level), gap).Key('u', 100).Key('y', 100);
  b.Key(';', kAfterStart).Extended(kScanUp, 100).Key('j', 200);
}

TEST(Game, QuitConfirmedInTheFirstRound) {
  Harness h({"nosound"});
  AnswerFirstStart(h.backend, '1');
  h.backend.Key(kKeyEsc, kAfterStart).Key('Y', 300);
  const std::optional<int> code = h.Run();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  const TextScreen& s = h.Screen();
  EXPECT_EQ(s.Width(), 80);
  EXPECT_EQ(s.RowText(1).substr(0, 28), "Thanks for playing Zanquilo.");
  EXPECT_EQ(s.At(1, 1).attr, 7);
  EXPECT_EQ(s.CursorRow(), 2);
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(s.RowText(r), std::string(80, ' ')) << r;
  for (bool used : h.g.progress.praise_used) EXPECT_FALSE(used);  // no celebration
  EXPECT_EQ(h.g.progress.last_solved_level, 0);
  EXPECT_EQ(h.g.progress.field_colour, 10);  // a quit still advances the colour
}

TEST(Game, MonochromeDisplayIsRefused) {
  Harness h({"practice"});
  h.backend.SetColour(false);
  h.backend.Key('1', 100);
  h.g.settings.replay_delay = 7;  // InitGame would set it back
  const std::optional<int> code = h.Run();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(h.Screen().RowText(1).substr(0, 53),
            "Very sorry, Zanquilo only run on the color text mode.");
  EXPECT_EQ(h.Screen().CursorRow(), 2);
  EXPECT_FALSE(h.g.settings.practice_mode);  // no parameter reading
  EXPECT_EQ(h.g.settings.replay_delay, 7);   // no InitGame
  EXPECT_EQ(h.backend.KeysLeft(), 1u);       // nothing read
}

TEST(Game, CommandLineParameters) {
  struct Case {
    std::vector<std::string> args;
    bool sound, practice;
  } cases[] = {
      {{}, true, false},
      {{"NoSound"}, false, false},
      {{"PRACTICE"}, true, true},
      {{"practice", "nosound"}, false, true},
      {{"nosound practice"}, false, true},  // one word with a space is two parameters
      {{"/nosound", "practice1", "nosound2"}, true, false},
      {{"NOSOUND", "nosound"}, false, false},
  };
  for (const Case& c : cases) {
    Harness h(c.args);
    h.Init();
    EXPECT_EQ(h.g.settings.sound_on, c.sound);
    EXPECT_EQ(h.g.settings.practice_mode, c.practice);
    EXPECT_EQ(h.g.progress.help_colour, 15);  // the help pages' text
    EXPECT_EQ(h.g.progress.marquee.text, "ZANQUILO");
    EXPECT_EQ(h.g.progress.marquee.letter_delay, 350);
  }
}

TEST(Game, LevelsSolvedInTurnAdvanceAndColoursCycle) {
  Harness h({"nosound"});
  h.backend.RecordFrames(true);
  std::vector<uint8_t> colours;
  std::vector<int16_t> sizes;
  // Round 1 (level 1), round 2 (level 2), round 3 (level 4), then give up, then quit.
  h.backend.Key('n', 3600);
  SolveRound(h.backend, '1', 100);
  SolveRound(h.backend, '2', kRoundGap);
  SolveRound(h.backend, '4', kRoundGap);
  h.backend.Key('7', kRoundGap).Key('u', 100).Key('y', 100);
  h.backend.Extended(kScanF9, kAfterStart).Key('y', 300);
  h.backend.Key('8', kRoundGap).Key('u', 100).Key('y', 100);
  h.backend.Extended(kScanF10, kAfterStart).Key('y', 300);

  // At the first command of every round: note it, and set up a solvable
  // board in the first three.
  int16_t last_size = 0;
  h.g.after_command = [&](const GameState& gs) {
    if (gs.round.size == last_size) return;
    last_size = gs.round.size;
    sizes.push_back(gs.round.size);
    colours.push_back(gs.progress.field_colour);
    if (sizes.size() > 3) return;
    auto& state = const_cast<GameState&>(gs);
    state.round.play = state.round.goal;
    ApplyMove(state.round.play, kRight);
    DrawNumbers(state.con, state.round.layout, state.round.play, 14);
  };
  const std::optional<int> code = h.Run();
  ASSERT_TRUE(code.has_value()) << "the game did not end";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(sizes, (std::vector<int16_t>{3, 4, 6, 9, 10}));
  // Colours of rounds not given up advance; the give-up keeps it.
  EXPECT_EQ(colours, (std::vector<uint8_t>{9, 10, 11, 12, 12}));
  EXPECT_EQ(h.g.progress.last_solved_level, 4);
  int praised = 0;
  for (bool used : h.g.progress.praise_used) praised += used ? 1 : 0;
  EXPECT_EQ(praised, 3);

  // The level questions of the rounds offer the levels above the last solved.
  std::set<std::string> offers;
  for (const Frame& f : h.backend.Frames())
    if (f.screen.Width() == 80) offers.insert(Slice(f.screen, 7, 32, 44));
  for (const char* q : {"Level (1-8) ?", "Level (2-8) ?", "Level (3-8) ?", "Level (5-8) ?"})
    EXPECT_TRUE(offers.count(q)) << q;
}

TEST(Game, SolvingTheLastLevelEndsTheGame) {
  Harness h({"nosound"});
  OneMoveFromGoal solver(h.g);
  h.backend.Key('n', 3600);
  SolveRound(h.backend, '8', 100);
  h.backend.Key('1', kRoundGap);  // never read: the start screen does not come back
  const std::optional<int> code = h.Run();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(h.g.progress.last_solved_level, 8);
  EXPECT_EQ(h.Screen().RowText(1).substr(0, 28), "Thanks for playing Zanquilo.");
  EXPECT_EQ(h.backend.KeysLeft(), 1u);
}

TEST(Game, ScrambledBoardEqualToTheGoalEndsTheRoundAtOnce) {
  Harness h({"nosound"});
  h.Init();
  h.SetUpBoard(3);
  h.g.round.play = h.g.round.goal;
  EndRound(h.g);  // celebrated, as the command loop would find it solved
  EXPECT_EQ(h.g.progress.last_solved_level, 1);
}

}  // namespace
}  // namespace zq
