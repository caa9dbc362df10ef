#include "solver/cycle_detector.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "tests/fixtures/plain_boards.h"
#include "tests/solver/cycling_board.h"
#include "tests/solver/two_branch_model.h"

namespace zq {
namespace {

using plain::Tiles;
using plain::TwoBranchModel;

// Everything the search's next step depends on.
struct State {
  Tiles one, two;
  int16_t forbidden_1, forbidden_2;
  auto operator<=>(const State&) const = default;
};

State Of(const TwoBranchModel& m) {
  return {m.one().cells, m.two().cells, m.one().forbidden, m.two().forbidden};
}

bool Observe(CycleDetector& detector, const TwoBranchModel& m) {
  const auto& one = m.one();
  const auto& two = m.two();
  return detector.Observe(
      {one.cells, static_cast<int16_t>(plain::BlankOf(one.cells) + 1), one.forbidden},
      {two.cells, static_cast<int16_t>(plain::BlankOf(two.cells) + 1), two.forbidden});
}

// What a search did, step by step, against a record of every state it was
// in: the first step whose state had come before, the step that state first
// came at, and when the detector spoke.
struct Watched {
  int64_t first_repeat = -1;  // step whose state had been seen
  int64_t first_seen = -1;    // step that state was first seen at
  int64_t detected = -1;      // first step the detector returned true
  int64_t period = 0;
  int64_t committed_at_first_seen = 0;
  int64_t committed_at_repeat = 0;
  bool reached_goal = false;
  bool repeat_at_detection = false;  // the detected state had been seen before
};

Watched Watch(TwoBranchModel& model, int cells, int64_t limit,
              std::size_t remembered = CycleDetector::kRememberedStates) {
  Watched run;
  CycleDetector detector(remembered);
  detector.Reset(cells);
  std::map<State, int64_t> seen;
  std::vector<int64_t> committed;
  for (int64_t step = 0; step < limit; ++step) {
    const State s = Of(model);
    committed.push_back(model.committed());
    const bool said = Observe(detector, model);
    const auto it = seen.find(s);
    if (it != seen.end() && run.first_repeat < 0) {
      run.first_repeat = step;
      run.first_seen = it->second;
      run.committed_at_first_seen = committed[static_cast<std::size_t>(it->second)];
      run.committed_at_repeat = model.committed();
    }
    if (said) {
      run.detected = step;
      run.period = detector.period();
      run.repeat_at_detection = it != seen.end();
      break;
    }
    seen.emplace(s, step);
    if (!model.Step()) {
      run.reached_goal = true;
      break;
    }
  }
  return run;
}

// The detector must stay quiet until the state has come round and then
// speak at once; with its memory bound reached before the repeat, within
// three times the steps it took.
void ExpectCaught(const Watched& run, bool at_once = true) {
  ASSERT_FALSE(run.reached_goal);
  ASSERT_GE(run.first_repeat, 0) << "the state never repeated";
  ASSERT_GE(run.detected, 0) << "a repeat was never reported";
  EXPECT_GE(run.detected, run.first_repeat) << "reported before any state repeated";
  EXPECT_TRUE(run.repeat_at_detection);
  EXPECT_EQ(run.period, run.first_repeat - run.first_seen);
  if (at_once)
    EXPECT_EQ(run.detected, run.first_repeat);
  else
    EXPECT_LE(run.detected, 3 * run.first_repeat);
}

TEST(CycleDetectorTest, TheModelSearchIsTheGamesOnTheCyclingRound) {
  // The game's search commits 18 moves on this round and then goes round 12
  // steps with no commit (tests/solver/computer_play_test.cpp): so must the
  // model the other tests watch.
  TwoBranchModel model(4, kCyclingBoard, plain::Usual(4), static_cast<int16_t>(kCyclingLastMove));
  for (int step = 0; step < 400; ++step) ASSERT_TRUE(model.Step());
  EXPECT_EQ(model.committed(), kCyclingCommittedMoves);
  EXPECT_EQ(model.real(), kCyclingBoardCommitted);
  const State before = Of(model);
  for (int step = 0; step < 12; ++step) ASSERT_TRUE(model.Step());
  EXPECT_EQ(Of(model), before);
}

TEST(CycleDetectorTest, CatchesACycleWithNoCommit) {
  TwoBranchModel model(4, kCyclingBoard, plain::Usual(4), static_cast<int16_t>(kCyclingLastMove));
  const Watched run = Watch(model, 16, 100000);
  ExpectCaught(run);
  EXPECT_EQ(run.period, 12);
  EXPECT_EQ(run.committed_at_repeat, run.committed_at_first_seen) << "this cycle should not commit";
  EXPECT_EQ(run.committed_at_repeat, kCyclingCommittedMoves);
}

TEST(CycleDetectorTest, CatchesCyclesThatCommitMovesOnTheWay) {
  // Rounds set up as the game sets them up, whose search goes round a cycle
  // that plays moves on the real board each time round: a check that starts
  // afresh at every commit never sees these repeat.
  std::mt19937_64 rng(409);
  int cycles_with_commits = 0;
  for (int n : {3, 5, 6}) {
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(::testing::Message() << n << " x " << n << ", round " << round);
      const plain::Round r = plain::MakeRound(n, round % 2 == 1, rng);
      TwoBranchModel model(n, r.board, r.goal, 1);
      const Watched run = Watch(model, n * n, 1'000'000);
      if (run.reached_goal) continue;
      ExpectCaught(run);
      if (run.committed_at_repeat > run.committed_at_first_seen) ++cycles_with_commits;
    }
  }
  EXPECT_GE(cycles_with_commits, 5);
}

TEST(CycleDetectorTest, PastItsMemoryBoundItStillCatchesTheCycle) {
  // Remembering only the first few states: the cycles the search enters later
  // are caught by the saved copy instead, a little later, never too soon.
  std::mt19937_64 rng(2012);
  int caught = 0;
  for (std::size_t remembered : {std::size_t{1}, std::size_t{8}, std::size_t{40}}) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(::testing::Message() << remembered << " states, round " << round);
      const plain::Round r = plain::MakeRound(5, round % 2 == 1, rng);
      TwoBranchModel model(5, r.board, r.goal, 1);
      const Watched run = Watch(model, 25, 1'000'000, remembered);
      if (run.reached_goal) continue;
      ExpectCaught(run, static_cast<int64_t>(remembered) > run.first_repeat);
      ++caught;
    }
  }
  EXPECT_GE(caught, 8);
}

TEST(CycleDetectorTest, ReportsTheWholeStateNotJustTheBoards) {
  // Same boards, other forbidden moves: not a repeat. The detector is fed by
  // hand here, so the boards can stay put.
  std::mt19937_64 rng(5);
  const Tiles a = plain::Usual(3);
  const Tiles b = plain::RandomMoves(3, a, 7, rng);
  const int16_t blank_a = static_cast<int16_t>(plain::BlankOf(a) + 1);
  const int16_t blank_b = static_cast<int16_t>(plain::BlankOf(b) + 1);
  CycleDetector detector;
  detector.Reset(9);
  // Steps 0..3 differ only in the forbidden moves or in which branch holds
  // which board.
  EXPECT_FALSE(detector.Observe({a, blank_a, 1}, {b, blank_b, 2}));
  EXPECT_FALSE(detector.Observe({a, blank_a, 3}, {b, blank_b, 2}));
  EXPECT_FALSE(detector.Observe({b, blank_b, 1}, {a, blank_a, 2}));
  EXPECT_FALSE(detector.Observe({a, blank_a, 1}, {b, blank_b, 4}));
  // Step 3's state again is a repeat, with one step between.
  EXPECT_TRUE(detector.Observe({a, blank_a, 1}, {b, blank_b, 4}));
  EXPECT_EQ(detector.period(), 1);
  EXPECT_TRUE(detector.found());
  detector.Reset(9);
  EXPECT_FALSE(detector.found());
  EXPECT_FALSE(detector.Observe({a, blank_a, 1}, {b, blank_b, 4}));
}

}  // namespace
}  // namespace zq
