#include "solver/line_reduction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <vector>

#include "tests/fixtures/plain_boards.h"

namespace zq {
namespace {

using plain::Tiles;

HomeBoard HomeOf(int n, const Tiles& board, const Tiles& goal) {
  HomeBoard b;
  b.n = n;
  std::vector<int> goal_cell(static_cast<std::size_t>(n * n + 1));
  for (int c = 0; c < n * n; ++c)
    goal_cell[static_cast<std::size_t>(goal[static_cast<std::size_t>(c)])] = c;
  for (int c = 0; c < n * n; ++c) {
    const auto g = static_cast<uint8_t>(
        goal_cell[static_cast<std::size_t>(board[static_cast<std::size_t>(c)])]);
    b.home[static_cast<std::size_t>(c)] = g;
    b.cell_of[g] = static_cast<uint8_t>(c);
  }
  b.blank = plain::BlankOf(board);
  b.goal_blank = plain::BlankOf(goal);
  return b;
}

bool InBlock(const LineReduction::Rect& block, int n, int cell) {
  return cell / n >= block.top && cell / n <= block.bottom && cell % n >= block.left &&
         cell % n <= block.right;
}

TEST(LineReductionTest, LeavesOnlyA4x4BlockHoldingTheGoalsBlank) {
  std::mt19937_64 rng(314);
  for (int n = 5; n <= 10; ++n) {
    for (bool random_goal : {false, true}) {
      for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(::testing::Message()
                     << n << " x " << n << (random_goal ? ", random goal" : ", usual goal")
                     << ", round " << round);
        const plain::Round r = plain::MakeRound(n, random_goal, rng);
        LineReduction reduction(HomeOf(n, r.board, r.goal));
        std::vector<int16_t> moves;
        ASSERT_TRUE(reduction.Step(PlanDeadline::Never(), moves));
        // Every way of placing the last line is offered, each leaving its
        // own block, the cheapest first.
        const auto& finals = reduction.finals();
        ASSERT_FALSE(finals.empty());
        for (std::size_t i = 1; i < finals.size(); ++i) {
          EXPECT_LE(finals[i - 1].moves.size(), finals[i].moves.size());
          EXPECT_NE(finals[i - 1].board.home, finals[i].board.home);
        }
        reduction.Commit(finals.size() - 1, moves);
        EXPECT_EQ(reduction.lines(), 2 * (n - 4));
        Tiles board = r.board;
        ASSERT_TRUE(plain::Play(n, board, moves));
        const LineReduction::Rect& block = reduction.last_block();
        EXPECT_EQ(block.bottom - block.top, 3);
        EXPECT_EQ(block.right - block.left, 3);
        EXPECT_TRUE(InBlock(block, n, plain::BlankOf(r.goal)));
        for (int c = 0; c < n * n; ++c) {
          if (!InBlock(block, n, c)) {
            EXPECT_EQ(board[static_cast<std::size_t>(c)], r.goal[static_cast<std::size_t>(c)])
                << "cell " << c;
          }
        }
      }
    }
  }
}

TEST(LineReductionTest, LinesComeOutInSlicesAndTheSameWhateverTheSlices) {
  // A 10 x 10 board with a random goal, planned in one go and in the
  // shortest slices there are (each Step one piece of work): the same moves,
  // only ever added to.
  std::mt19937_64 rng(77);
  const plain::Round r = plain::MakeRound(10, true, rng);
  const HomeBoard home = HomeOf(10, r.board, r.goal);

  LineReduction whole(home);
  std::vector<int16_t> whole_moves;
  ASSERT_TRUE(whole.Step(PlanDeadline::Never(), whole_moves));
  whole.Commit(0, whole_moves);

  LineReduction sliced(home);
  std::vector<int16_t> sliced_moves;
  int slices = 0;
  while (!sliced.Step(PlanDeadline(std::chrono::steady_clock::duration::zero()), sliced_moves)) {
    ++slices;
    ASSERT_LE(sliced_moves.size(), whole_moves.size());
    ASSERT_TRUE(std::equal(sliced_moves.begin(), sliced_moves.end(), whole_moves.begin()));
  }
  EXPECT_GT(slices, 12);
  sliced.Commit(0, sliced_moves);
  EXPECT_EQ(sliced_moves, whole_moves);
}

TEST(LineReductionTest, APairWalledInOneAtATimeIsBroughtHomeTogether) {
  // 5 x 5 at the goal but for the last two of the top row, swapped: once the
  // 5 is in the second-last cell, the 4 in the corner can get out only by
  // shutting the blank in behind it.
  const Tiles goal = plain::Usual(5);
  Tiles board = goal;
  std::swap(board[3], board[4]);
  CellSet fixed;
  fixed.set(0).set(1).set(2);
  Router router;
  {
    HomeBoard b = HomeOf(5, board, goal);
    std::vector<int16_t> moves;
    ASSERT_TRUE(router.Tile(b, fixed, 4, 3, moves));  // the 5 is there already
    CellSet with_five = fixed;
    with_five.set(3);
    EXPECT_FALSE(router.Tile(b, with_five, 3, 8, moves));
  }
  HomeBoard b = HomeOf(5, board, goal);
  std::vector<int16_t> moves;
  ASSERT_TRUE(router.Pair(b, fixed, 3, 4, moves));
  ASSERT_TRUE(plain::Play(5, board, moves));
  for (int c = 0; c < 5; ++c) EXPECT_EQ(board[static_cast<std::size_t>(c)], c + 1) << "cell " << c;
  EXPECT_EQ(b.home[3], 3);
  EXPECT_EQ(b.home[4], 4);
}

}  // namespace
}  // namespace zq
