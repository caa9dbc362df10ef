#include "solver/complete_planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <unordered_map>
#include <vector>

#include "tests/fixtures/plain_boards.h"

namespace zq {
namespace {

using plain::Tiles;
using std::chrono::steady_clock;

// Runs the planner to its end in slices of `budget`.
PlanStatus Finish(CompletePlanner& planner, steady_clock::duration budget = std::chrono::hours(1)) {
  PlanStatus status = planner.status();
  while (status == PlanStatus::kPlanning) status = planner.Step(budget);
  return status;
}

std::vector<int16_t> PlanOf(int n, const Tiles& board, const Tiles& goal, PatternCache& cache) {
  CompletePlanner planner(n, board, goal, cache);
  EXPECT_EQ(Finish(planner), PlanStatus::kDone);
  return {planner.moves().begin(), planner.moves().end()};
}

// Plays the plan and says whether it reaches the goal, every move legal.
::testing::AssertionResult Reaches(int n, Tiles board, const Tiles& goal,
                                   const std::vector<int16_t>& moves) {
  if (!plain::Play(n, board, moves)) return ::testing::AssertionFailure() << "an illegal move";
  if (board != goal) return ::testing::AssertionFailure() << "the plan stops short of the goal";
  return ::testing::AssertionSuccess();
}

// Packs a board of up to 16 cells, 4 bits a cell (the blank as 0).
uint64_t Key(const Tiles& t) {
  uint64_t key = 0;
  for (int16_t v : t)
    key = key << 4 | static_cast<uint64_t>(v == static_cast<int16_t>(t.size()) ? 0 : v);
  return key;
}

// Breadth-first search from the goal: every board within `depth` moves, by
// distance, in the order found.
struct Layers {
  std::vector<Tiles> boards;
  std::vector<int> distance;
};
Layers SearchFrom(int n, const Tiles& goal, int depth) {
  Layers out;
  std::unordered_map<uint64_t, int> seen{{Key(goal), 0}};
  out.boards.push_back(goal);
  out.distance.push_back(0);
  for (std::size_t i = 0; i < out.boards.size(); ++i) {
    if (out.distance[i] == depth) continue;
    for (int16_t d = 1; d <= 4; ++d) {
      Tiles next = out.boards[i];
      if (!plain::Play(n, next, std::vector<int16_t>{d})) continue;
      if (seen.emplace(Key(next), out.distance[i] + 1).second) {
        out.boards.push_back(next);
        out.distance.push_back(out.distance[i] + 1);
      }
    }
  }
  return out;
}

TEST(CompletePlannerTest, EveryPlanIsLegalAndEndsAtTheGoal) {
  // Rounds as the game sets them up, on every size, with the usual goal and
  // with random ones (whose blank can be anywhere). From 5 x 5 up, where each
  // plan searches several 4 x 4 blocks, one round each: the rows and columns
  // alone are tried on many more boards in line_reduction_test.cpp.
  PatternCache cache;
  std::mt19937_64 rng(20261218);
  for (int n = 3; n <= 10; ++n) {
    for (bool random_goal : {false, true}) {
      for (int round = 0; round < (n <= 4 ? 4 : 1); ++round) {
        SCOPED_TRACE(::testing::Message()
                     << n << " x " << n << (random_goal ? ", random goal" : ", usual goal")
                     << ", round " << round);
        const plain::Round r = plain::MakeRound(n, random_goal, rng);
        EXPECT_TRUE(Reaches(n, r.board, r.goal, PlanOf(n, r.board, r.goal, cache)));
      }
    }
    // A board at the goal needs no move; one a move away needs the move back.
    const Tiles goal = plain::Usual(n);
    EXPECT_TRUE(PlanOf(n, goal, goal, cache).empty());
    Tiles one_away = goal;
    ASSERT_TRUE(plain::Play(n, one_away, std::vector<int16_t>{2}));        // Right
    EXPECT_EQ(PlanOf(n, one_away, goal, cache), std::vector<int16_t>{4});  // Left
  }
}

// Without the 4 x 4 tables, a plan that may not build them still brings
// every board to its goal (a 4 x 4 board or block by a row and a column,
// then the fewest moves for the 3 x 3 block left), and builds none of them:
// the cache holds only 3 x 3 tables afterwards. Once they are there, it plans
// as the plan that builds them.
TEST(CompletePlannerTest, WithoutTheFourByFourTablesEveryBoardIsStillPlanned) {
  PatternCache cache;
  std::mt19937_64 rng(21);
  for (int n = 4; n <= 10; ++n) {
    for (bool random_goal : {false, true}) {
      for (int round = 0; round < (n == 4 ? 40 : 3); ++round) {
        SCOPED_TRACE(::testing::Message()
                     << n << " x " << n << (random_goal ? ", random goal" : ", usual goal")
                     << ", round " << round);
        const plain::Round r = plain::MakeRound(n, random_goal, rng);
        CompletePlanner planner(n, r.board, r.goal, cache, TableUse::kReadyOnly);
        ASSERT_EQ(Finish(planner), PlanStatus::kDone);
        EXPECT_TRUE(Reaches(n, r.board, r.goal, {planner.moves().begin(), planner.moves().end()}));
        for (const TableKey& key : FinishTables(n, r.goal))
          EXPECT_EQ(cache.Ready(key.n, key.group), key.n == 3) << key.n << " " << key.group;
      }
    }
  }
  std::mt19937_64 rng4(4);
  const plain::Round r = plain::MakeRound(4, false, rng4);
  const std::vector<int16_t> fewest = PlanOf(4, r.board, r.goal, cache);
  CompletePlanner ready(4, r.board, r.goal, cache, TableUse::kReadyOnly);
  ASSERT_EQ(Finish(ready), PlanStatus::kDone);
  EXPECT_EQ(std::vector<int16_t>(ready.moves().begin(), ready.moves().end()), fewest);
}

// Hurried at any point of its work, a plan still ends at the goal, and the
// moves it had given out stay the first moves of the plan.
TEST(CompletePlannerTest, AHurriedPlanKeepsItsMovesAndStillEndsAtTheGoal) {
  PatternCache cache;
  std::mt19937_64 rng(77);
  for (int n : {4, 5, 7}) {
    for (int round = 0; round < 3; ++round) {
      const plain::Round r = plain::MakeRound(n, round == 1, rng);
      for (int pieces : {0, 1, 3, 20}) {
        SCOPED_TRACE(::testing::Message()
                     << n << " x " << n << ", round " << round << ", hurried after " << pieces);
        CompletePlanner planner(n, r.board, r.goal, cache);
        // Pieces of a few thousand nodes or a line: the work is cut where it stands.
        for (int i = 0; i < pieces && planner.status() == PlanStatus::kPlanning; ++i)
          planner.Step(std::chrono::microseconds(200));
        const std::vector<int16_t> out(planner.moves().begin(), planner.moves().end());
        planner.Hurry();
        ASSERT_EQ(Finish(planner), PlanStatus::kDone);
        const std::vector<int16_t> plan(planner.moves().begin(), planner.moves().end());
        ASSERT_GE(plan.size(), out.size());
        EXPECT_TRUE(std::equal(out.begin(), out.end(), plan.begin()));
        EXPECT_TRUE(Reaches(n, r.board, r.goal, plan));
      }
    }
  }
}

TEST(CompletePlannerTest, ThreeByThreePlansAreAsShortAsBreadthFirstSearchSays) {
  // The whole space of each goal: the usual one, and goals with the blank
  // in a corner, on an edge and in the middle.
  PatternCache cache;
  const std::vector<Tiles> goals = {
      plain::Usual(3),
      {9, 1, 2, 3, 4, 5, 6, 7, 8},
      {1, 9, 2, 3, 4, 5, 6, 7, 8},
      {1, 2, 3, 4, 9, 5, 6, 7, 8},
  };
  for (const Tiles& goal : goals) {
    const Layers all = SearchFrom(3, goal, 100);
    ASSERT_EQ(all.boards.size(), 181440u);  // half of 9!: every reachable board
    // Some 200 boards spread over the space, and the farthest ones.
    std::vector<std::size_t> picks;
    for (std::size_t i = 0; i < all.boards.size(); i += 907) picks.push_back(i);
    for (std::size_t i = all.boards.size() - 4; i < all.boards.size(); ++i) picks.push_back(i);
    for (std::size_t i : picks) {
      SCOPED_TRACE(::testing::Message() << "goal " << ::testing::PrintToString(goal) << ", board "
                                        << ::testing::PrintToString(all.boards[i]));
      const std::vector<int16_t> plan = PlanOf(3, all.boards[i], goal, cache);
      EXPECT_EQ(static_cast<int>(plan.size()), all.distance[i]);
      EXPECT_TRUE(Reaches(3, all.boards[i], goal, plan));
    }
  }
}

TEST(CompletePlannerTest, FourByFourPlansAreFewestMoves) {
  // Instances 2, 12, 30, 42, 43, 47 and 55 of the hundred in R. E. Korf,
  // "Depth-first iterative-deepening: an optimal admissible tree search",
  // Artificial Intelligence 27 (1985) 97-109, Table 1, with the optimal
  // lengths given there. Korf numbers the cells from 0 with the blank as 0,
  // and his goal has the blank first and 1 to 15 after it.
  struct Instance {
    std::vector<int16_t> korf;
    int length;
  };
  const std::vector<Instance> instances = {
      {{13, 5, 4, 10, 9, 12, 8, 14, 2, 3, 7, 1, 0, 15, 11, 6}, 55},
      {{14, 1, 9, 6, 4, 8, 12, 5, 7, 2, 3, 0, 10, 11, 13, 15}, 45},
      {{12, 15, 2, 6, 1, 14, 4, 8, 5, 3, 7, 0, 10, 13, 9, 11}, 47},
      {{4, 5, 7, 2, 9, 14, 12, 13, 0, 3, 6, 11, 8, 1, 15, 10}, 42},
      {{11, 15, 14, 13, 1, 9, 10, 4, 3, 6, 2, 12, 7, 5, 8, 0}, 64},
      {{6, 10, 1, 14, 15, 8, 3, 5, 13, 0, 2, 7, 4, 9, 11, 12}, 47},
      {{13, 8, 14, 3, 9, 1, 0, 7, 15, 5, 4, 10, 12, 2, 6, 11}, 41},
  };
  const Tiles korf_goal = {16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  PatternCache cache;
  for (const Instance& instance : instances) {
    Tiles board = instance.korf;
    for (int16_t& t : board)
      if (t == 0) t = 16;
    SCOPED_TRACE(::testing::PrintToString(instance.korf));
    // The first plan builds the tables in short slices.
    CompletePlanner planner(4, board, korf_goal, cache);
    ASSERT_EQ(Finish(planner, std::chrono::milliseconds(1)), PlanStatus::kDone);
    const std::vector<int16_t> plan(planner.moves().begin(), planner.moves().end());
    EXPECT_EQ(static_cast<int>(plan.size()), instance.length);
    EXPECT_TRUE(Reaches(4, board, korf_goal, plan));
  }

  // Goals with the blank in a corner, on an edge and in the middle each have
  // groups of their own: checked against breadth-first search near the goal.
  for (const int16_t blank : {int16_t{1}, int16_t{8}, int16_t{11}}) {
    Tiles goal(16);
    for (int c = 0, t = 1; c < 16; ++c)
      goal[static_cast<std::size_t>(c)] = static_cast<int16_t>(c + 1 == blank ? 16 : t++);
    const Layers near = SearchFrom(4, goal, 13);
    for (std::size_t i = 0; i < near.boards.size(); i += 211) {
      SCOPED_TRACE(::testing::Message() << "goal blank in cell " << blank << ", board "
                                        << ::testing::PrintToString(near.boards[i]));
      const std::vector<int16_t> plan = PlanOf(4, near.boards[i], goal, cache);
      EXPECT_EQ(static_cast<int>(plan.size()), near.distance[i]);
      EXPECT_TRUE(Reaches(4, near.boards[i], goal, plan));
    }
  }
}

TEST(CompletePlannerTest, UnreachableGoalsAndNonBoardsGetNoPlan) {
  PatternCache cache;
  Tiles swapped = plain::Usual(3);
  std::swap(swapped[0], swapped[1]);
  Tiles moved_and_swapped = plain::Usual(4);
  ASSERT_TRUE(plain::Play(4, moved_and_swapped, std::vector<int16_t>{3, 2}));
  std::swap(moved_and_swapped[0], moved_and_swapped[15]);
  struct Case {
    int n;
    Tiles board;
    Tiles goal;
  };
  const std::vector<Case> cases = {
      {3, swapped, plain::Usual(3)},
      {4, moved_and_swapped, plain::Usual(4)},
      {3, plain::Usual(4), plain::Usual(3)},              // wrong size
      {3, {1, 1, 3, 4, 5, 6, 7, 8, 9}, plain::Usual(3)},  // a tile twice
      {3, {0, 2, 3, 4, 5, 6, 7, 8, 9}, plain::Usual(3)},  // out of range
      {2, {1, 2, 3, 4}, {1, 2, 3, 4}},                    // too small
      {11, plain::Usual(11), plain::Usual(11)},           // too large
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.board));
    CompletePlanner planner(c.n, c.board, c.goal, cache);
    EXPECT_EQ(planner.status(), PlanStatus::kUnsolvable);
    EXPECT_EQ(planner.Step(std::chrono::hours(1)), PlanStatus::kUnsolvable);
    EXPECT_TRUE(planner.moves().empty());
    EXPECT_FALSE(CanReach(c.n, c.board, c.goal));
  }
  EXPECT_TRUE(CanReach(3, plain::Usual(3), plain::Usual(3)));
}

}  // namespace
}  // namespace zq
