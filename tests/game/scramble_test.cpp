#include <gtest/gtest.h>

#include "display/playfield.h"
#include "game/round.h"
#include "support/harness.h"

namespace zq {
namespace {

using testing::BoardAfter;
using testing::Harness;

// Two games from one seed: what one does with a rule, the other does by hand.
struct Twin {
  Twin() {
    for (Harness* h : {&a, &b}) {
      h->Init();
      h->g.round.size = 3;
      ResetBoard(h->g.round.goal, 3);
      ResetBoard(h->g.round.play, 3);
      h->g.round.layout = ComputeBoardOrigin(3);
      h->con.SetTextMode(TextMode::k40Columns);
    }
  }
  Harness a{{"nosound"}, 11};
  Harness b{{"nosound"}, 11};
};

TEST(Scramble, PendingKeyStopsAfterMoreThanThreeQuarters) {
  Twin t;
  t.a.backend.Key('x', 0);  // pending from the start
  ScrambleBoard(t.a.g.con, t.a.g.round.layout, t.a.g.round.play, 81, false);
  ScrambleBoard(t.b.g.con, t.b.g.round.layout, t.b.g.round.play, 61, false);
  EXPECT_EQ(t.a.g.round.play.cells, t.b.g.round.play.cells);
  EXPECT_EQ(t.a.con.RandomBelow(1000000), t.b.con.RandomBelow(1000000));  // same draws used
  ASSERT_TRUE(t.a.con.KeyWaiting());
  EXPECT_EQ(t.a.con.GetKey(), 'x');
}

TEST(Scramble, WithoutAKeyMakesEveryMove) {
  Twin t;
  const Direction last = ScrambleBoard(t.a.g.con, t.a.g.round.layout, t.a.g.round.play, 81, false);
  // The same 81 legal moves, counted by hand with the same draws.
  int done = 0;
  Direction last_by_hand = kNoDirection;
  while (done < 81) {
    const auto d = static_cast<Direction>(t.b.con.RandomBelow(4) + 1);
    if (IsLegalMove(t.b.g.round.play, d)) {
      ApplyMove(t.b.g.round.play, d);
      last_by_hand = d;
      ++done;
    }
  }
  EXPECT_EQ(t.a.g.round.play.cells, t.b.g.round.play.cells);
  EXPECT_EQ(last, last_by_hand);
  EXPECT_EQ(t.a.con.RandomBelow(1000000), t.b.con.RandomBelow(1000000));
}

TEST(Scramble, ABurstOfFourCannotBeShortened) {
  Twin t;
  t.a.backend.Key('x', 0);
  ScrambleBoard(t.a.g.con, t.a.g.round.layout, t.a.g.round.play, 4, false);
  ScrambleBoard(t.b.g.con, t.b.g.round.layout, t.b.g.round.play, 4, false);
  EXPECT_EQ(t.a.g.round.play.cells, t.b.g.round.play.cells);
}

TEST(Goal, RandomGoalIsTwoNCubedMovesAndUsualIsReset) {
  Twin t;
  t.a.g.round.goal = MakeGoal(t.a.g.con, t.a.g.round.size, 'R');
  BoardState expected = testing::UsualBoard(3);
  int done = 0;
  while (done < 54) {
    const auto d = static_cast<Direction>(t.b.con.RandomBelow(4) + 1);
    if (IsLegalMove(expected, d)) {
      ApplyMove(expected, d);
      ++done;
    }
  }
  EXPECT_EQ(t.a.g.round.goal.cells, expected.cells);
  EXPECT_EQ(t.a.g.round.goal.blank, expected.blank);

  for (char pattern : {'U', 'r', 'x'}) {
    t.a.g.round.goal = MakeGoal(t.a.g.con, t.a.g.round.size, pattern);
    EXPECT_EQ(t.a.g.round.goal.blank, 9) << pattern;
    for (int16_t i = 1; i <= 9; ++i) EXPECT_EQ(t.a.g.round.goal.cells[static_cast<size_t>(i)], i);
  }
}

// A 3 x 3 board two moves from the goal, on which Up and Down alternate
// without ever solving it.
class Chaos : public ::testing::Test {
 protected:
  void SetUp() override {
    h.Init();
    h.SetUpBoard(3);
    h.g.round.play = BoardAfter(3, {kDown, kRight});
    DrawNumbers(h.g.con, h.g.round.layout, h.g.round.play, 14);
    h.g.round.chaos_counter = 0;
  }
  // Plays n alternating moves; returns after which move number a burst came.
  std::vector<int> PlayAndFindBursts(int n) {
    std::vector<int> bursts;
    for (int i = 1; i <= n; ++i) {
      const int16_t before = h.g.round.chaos_counter;
      MakePlayerMove(h.g, NonSolvingMove());
      if (h.g.round.chaos_counter == 1 && before != 0) bursts.push_back(i);
    }
    return bursts;
  }
  // After a burst the blank is anywhere: any legal move that does not solve.
  Direction NonSolvingMove() {
    for (Direction d : {kUp, kDown, kLeft, kRight}) {
      if (!IsLegalMove(h.g.round.play, d)) continue;
      BoardState next = h.g.round.play;
      ApplyMove(next, d);
      if (!BoardsEqual(next, h.g.round.goal)) return d;
    }
    ADD_FAILURE() << "no move that keeps the board unsolved";
    return kUp;
  }
  Harness h{{"nosound"}, 5};
};

TEST_F(Chaos, FirstBurstAfterThirteenthMoveThenEveryTwelve) {
  const std::vector<int> bursts = PlayAndFindBursts(40);
  ASSERT_GE(bursts.size(), 3u);
  EXPECT_EQ(bursts[0], 13);
  EXPECT_EQ(bursts[1], 25);
  EXPECT_EQ(bursts[2], 37);
}

TEST_F(Chaos, BurstIsFourMovesDrawnOnTheBoard) {
  PlayAndFindBursts(12);
  ASSERT_EQ(h.g.round.chaos_counter, 12);
  // The 13th move by hand on a twin: the move, then a scramble of 4.
  Harness twin{{"nosound"}, 5};
  twin.Init();
  twin.SetUpBoard(3);
  twin.g.round.play = h.g.round.play;
  // Both set-ups drew the same numbers and the 12 moves drew none, so the
  // two random sources stand at the same point.
  const Direction d = NonSolvingMove();
  MakePlayerMove(h.g, d);
  MovePlayBoard(twin.con, twin.g.round, d);
  const Direction last = ScrambleBoard(twin.g.con, twin.g.round.layout, twin.g.round.play, 4, true);
  EXPECT_EQ(h.g.round.play.cells, twin.g.round.play.cells);
  EXPECT_EQ(h.g.round.chaos_counter, 1);
  // The burst's last move is the latest move on the board.
  EXPECT_EQ(h.g.round.last_direction, last);
  // The burst is drawn: the screen shows the board as it is now.
  DrawNumbers(twin.g.con, twin.g.round.layout, twin.g.round.play, 14);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(h.Screen().RowText(r), twin.Screen().RowText(r)) << r;
}

TEST_F(Chaos, NoCountingInPracticeModeAndOnASolvingMove) {
  h.g.settings.practice_mode = true;
  PlayAndFindBursts(30);
  EXPECT_EQ(h.g.round.chaos_counter, 0);
  h.g.settings.practice_mode = false;
  PlayAndFindBursts(5);
  EXPECT_EQ(h.g.round.chaos_counter, 5);  // goes on from the kept count

  h.g.round.play = BoardAfter(3, {kRight});
  h.g.round.hint_tile = 42;
  MakePlayerMove(h.g, kLeft);  // solves
  EXPECT_TRUE(IsSolved(h.g.round.play, h.g.round.goal));
  EXPECT_EQ(h.g.round.hint_tile, 42);  // a solved board picks no hint
  EXPECT_EQ(h.g.round.chaos_counter, 5);
}

TEST_F(Chaos, TheMoveIsTheLastDirectionAndPicksTheHint) {
  // 1 2 3 / 4 _ 5 / 7 8 6: Up brings the 8 into the middle, where the 5 belongs.
  h.g.round.last_direction = kLeft;
  h.g.round.hint_tile = 0;
  MakePlayerMove(h.g, kUp);
  EXPECT_EQ(h.g.round.play.TileAt(5), 8);
  EXPECT_EQ(h.g.round.last_direction, kUp);
  EXPECT_EQ(h.g.round.hint_tile, 5);
  EXPECT_EQ(h.g.round.chaos_counter, 1);
}

TEST(PlayerMove, ClicksWhenSoundIsOn) {
  Harness h({}, 3);
  h.Init();
  h.SetUpBoard(3);
  h.g.round.play = BoardAfter(3, {kRight});
  const size_t before = h.backend.SpeakerEvents().size();
  const Millis t0 = h.backend.Now();
  MakePlayerMove(h.g, kLeft);
  const auto& ev = h.backend.SpeakerEvents();
  ASSERT_EQ(ev.size() - before, 3u);
  EXPECT_EQ(ev[before + 1].frequency, 125);
  EXPECT_EQ(ev[before + 2].at - ev[before + 1].at, 60);
  EXPECT_EQ(h.backend.Now() - t0, 60);
}

}  // namespace
}  // namespace zq
