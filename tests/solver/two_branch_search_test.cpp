// The search on plain board values, without the real board or the screen:
// its scores, its picks, and the protocol of a step (decide, the caller's
// replay, advance).
#include "solver/two_branch_search.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "support/harness.h"

namespace zq {
namespace {

using testing::BoardAfter;
using testing::UsualBoard;

std::vector<int16_t> Items(const MoveQueue& queue) {
  std::vector<int16_t> out;
  for (const QueueNode* n = queue.Head(); n != nullptr; n = n->next) out.push_back(n->value);
  return out;
}

TEST(ScoreMoves, DistancesAfterTheMoveAndMinusOneWhenNotAllowed) {
  const BoardState goal = UsualBoard(3);
  // 1 2 3 / 4 _ 6 / 7 5 8: the 5 and the 8 are one cell off each.
  const BoardState board = BoardAfter(3, {kRight, kDown});
  ASSERT_EQ(ManhattanDistance(board, goal), 2);
  const BoardState before = board;
  ScoreTable table;
  table.fill(99);
  ScoreMoves(table, 2, board, goal, kUp);
  EXPECT_EQ(table, (ScoreTable{99, 99, 99, 99, -1, 3, 3, 3}));
  ScoreMoves(table, 1, board, goal, kNoDirection);
  EXPECT_EQ(table, (ScoreTable{1, 3, 3, 3, -1, 3, 3, 3}));
  EXPECT_EQ(board.cells, before.cells);
  EXPECT_EQ(board.blank, before.blank);

  // Blank in the bottom-right corner of the usual formation: Up and Left
  // are off the board.
  ScoreMoves(table, 1, goal, goal, kNoDirection);
  EXPECT_EQ(table[0], -1);
  EXPECT_EQ(table[1], 1);
  EXPECT_EQ(table[2], 1);
  EXPECT_EQ(table[3], -1);
}

TEST(PickBestMove, LowestScoreWinsTiesGoToBranchOneThenTheLowerDirection) {
  struct Case {
    const char* what;
    ScoreTable table;
    int branch;
    Direction direction;
  };
  const Case cases[] = {
      {"tie in one row: lower direction", {9, 4, 4, -1, -1, -1, -1, -1}, 1, kRight},
      {"tie across rows: branch 1", {-1, 4, -1, -1, 4, -1, -1, -1}, 1, kRight},
      {"strictly lower in branch 2", {-1, 4, -1, -1, -1, -1, -1, 3}, 2, kLeft},
      {"zero is a score", {-1, -1, -1, 0, -1, -1, -1, -1}, 1, kLeft},
      {"only branch 2 has moves", {-1, -1, -1, -1, 7, 6, 6, -1}, 2, kRight},
  };
  for (const Case& c : cases) {
    const BestMove best = PickBestMove(c.table, kNoDirection);
    EXPECT_EQ(best.branch, c.branch) << c.what;
    EXPECT_EQ(best.direction, c.direction) << c.what;
  }
  const BestMove none = PickBestMove(ScoreTable{-1, -1, -1, -1, -1, -1, -1, -1}, kDown);
  EXPECT_EQ(none.branch, 0);
  EXPECT_EQ(none.direction, kDown);  // untouched when nothing is found
}

TEST(ChooseMoves, CommitsOnlyWhenBothPicksShareABranch) {
  const BoardState same = UsualBoard(3);
  BoardState other = same;
  ApplyMove(other, kRight);
  struct Case {
    const char* what;
    bool equal_boards;
    ScoreTable table;
    Direction pick_1, pick_2;
    int commit;
  };
  const Case cases[] = {
      {"both best from branch 1", false, {5, 4, -1, -1, -1, 6, 6, -1}, kRight, kUp, 1},
      {"both best from branch 2", false, {9, -1, -1, -1, -1, 3, 3, -1}, kDown, kRight, 2},
      {"one from each: each plays its best", false, {4, -1, -1, -1, -1, -1, 3, -1}, kUp, kDown, 0},
      {"unequal boards keep the other row's equal move",
       false,
       {4, -1, -1, -1, 4, -1, -1, -1},
       kUp,
       kUp,
       0},
      {"equal boards: second pick is another move",
       true,
       {4, 5, -1, -1, 4, 5, -1, -1},
       kUp,
       kRight,
       1},
      {"equal boards, one move each: both play it",
       true,
       {-1, -1, 2, -1, -1, -1, 2, -1},
       kDown,
       kDown,
       0},
  };
  for (const Case& c : cases) {
    const Picks picks = ChooseMoves(same, c.equal_boards ? same : other, c.table);
    EXPECT_EQ(picks.pick_1, c.pick_1) << c.what;
    EXPECT_EQ(picks.pick_2, c.pick_2) << c.what;
    EXPECT_EQ(picks.commit_branch, c.commit) << c.what;
  }
}

// One move from the goal, the way home allowed: the first step gives it to
// branch 1 (a commit of nothing, branch 1's queue being empty); the next
// finds branch 1 on the goal and names its queue for the caller to play.
TEST(TwoBranchSearch, AStepDecidesThenTheCallerReplaysThenItAdvances) {
  testing::ScriptedConsole console;  // the queues' error lines go here
  MoveQueue queue_1(&console.con);
  MoveQueue queue_2(&console.con);
  const BoardState goal = UsualBoard(3);
  const BoardState play = BoardAfter(3, {kRight});  // 1 2 3 / 4 5 6 / 7 _ 8
  ComputerSearch search;
  StartSearch(search, play, goal, kDown, queue_1, queue_2);

  const SearchStep first = NextSearchStep(search);
  EXPECT_EQ(first.kind, StepKind::kSearch);
  EXPECT_EQ(first.replay_branch, 1);
  EXPECT_EQ(first.pick_1, kLeft);
  // Deciding changes neither the branches nor the queues.
  EXPECT_TRUE(BoardsEqual(search.branch_1.board, play));
  EXPECT_TRUE(queue_1.IsEmpty());
  AdvanceSearch(search, first);
  EXPECT_TRUE(IsSolved(search.branch_1.board, goal));
  EXPECT_EQ(Items(queue_1), (std::vector<int16_t>{kLeft}));
  EXPECT_EQ(Items(queue_2), (std::vector<int16_t>{first.pick_2}));
  EXPECT_EQ(search.branch_1.forbidden_direction, kRight);
  EXPECT_FALSE(search.stop_requested);

  const SearchStep second = NextSearchStep(search);
  EXPECT_EQ(second.kind, StepKind::kGoal);
  EXPECT_EQ(second.replay_branch, 1);
  EXPECT_TRUE(search.stop_requested);
  // The caller plays branch 1's queue on its board ...
  BoardState real = play;
  while (!queue_1.IsEmpty()) {
    int16_t d = kNoDirection;
    queue_1.Pop(d);
    ApplyMove(real, d);
  }
  EXPECT_TRUE(IsSolved(real, goal));
  // ... and advancing throws away the branch left over.
  AdvanceSearch(search, second);
  EXPECT_TRUE(queue_2.IsEmpty());
  EXPECT_EQ(search.replayed_moves, 1);
  EXPECT_EQ(search.steps, 2);
  EXPECT_EQ(console.Screen().RowText(1), std::string(80, ' '));  // no queue error
}

}  // namespace
}  // namespace zq
