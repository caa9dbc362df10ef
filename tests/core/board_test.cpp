#include "core/board.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/boards.h"

namespace zq {
namespace {

// The rules are pure: a test needs nothing but boards.
class BoardTest : public ::testing::Test {
 protected:
  BoardTest() { SetSize(3); }
  void SetSize(int16_t size) {
    n = size;
    ResetBoard(goal, n);
  }
  BoardState Usual() const { return testing::UsualBoard(n); }
  // Blank moved to a cell by legal moves: walk it up and left.
  BoardState BlankAt(int16_t row, int16_t column) const {
    BoardState b = Usual();
    for (int16_t r = n; r > row; --r) ApplyMove(b, kDown);
    for (int16_t c = n; c > column; --c) ApplyMove(b, kRight);
    return b;
  }
  // A small generator of our own, so the walk is the same everywhere.
  Direction NextRandomDirection() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<Direction>((state >> 33) % 4 + 1);
  }
  int16_t n = 3;
  BoardState goal;
  uint64_t state = 1;
};

TEST_F(BoardTest, CellGeometry) {
  for (int16_t size = 3; size <= 10; ++size) {
    const auto next = static_cast<int16_t>(size + 1);
    const auto last = static_cast<int16_t>(size * size);
    EXPECT_EQ(CellRow(size, size), 1);
    EXPECT_EQ(CellColumn(size, size), size);
    EXPECT_EQ(CellRow(size, next), 2);
    EXPECT_EQ(CellColumn(size, next), 1);
    EXPECT_EQ(CellRow(size, last), size);
    EXPECT_EQ(CellColumn(size, last), size);
    EXPECT_EQ(CellRow(size, 1), 1);
    EXPECT_EQ(CellColumn(size, 1), 1);
  }
}

TEST_F(BoardTest, LegalityByBlankPosition) {
  struct Case {
    int16_t row, column;
    bool up, right, down, left;
  } cases[] = {
      {3, 3, false, true, true, false},  // usual formation: bottom right
      {3, 1, false, false, true, true},  // bottom left
      {1, 1, true, false, false, true},  // top left
      {1, 3, true, true, false, false},  // top right
      {2, 2, true, true, true, true},    // inside
  };
  for (const Case& c : cases) {
    const BoardState b = BlankAt(c.row, c.column);
    SCOPED_TRACE(::testing::Message() << "blank at row " << c.row << " column " << c.column);
    EXPECT_EQ(IsLegalMove(b, kUp), c.up);
    EXPECT_EQ(IsLegalMove(b, kRight), c.right);
    EXPECT_EQ(IsLegalMove(b, kDown), c.down);
    EXPECT_EQ(IsLegalMove(b, kLeft), c.left);
    EXPECT_EQ(IsLegalMove(n, b.blank, kLeft), c.left);
    EXPECT_FALSE(IsLegalMove(b, 0));
    EXPECT_FALSE(IsLegalMove(b, 5));
  }
}

TEST_F(BoardTest, RightFromUsualMovesEightIntoTheCorner) {
  BoardState b = Usual();
  const MovedPair moved = ApplyMove(b, kRight);
  EXPECT_EQ(b.cells[8], 9);
  EXPECT_EQ(b.cells[9], 8);
  EXPECT_EQ(b.where[8], 9);
  EXPECT_EQ(b.where[9], 8);
  EXPECT_EQ(b.blank, 8);
  EXPECT_EQ(b.size, 3);
  // The cells to redraw: the new blank, and the old one now holding the 8.
  EXPECT_EQ(moved.blank_cell, 8);
  EXPECT_EQ(moved.filled_cell, 9);

  BoardState d = Usual();
  const MovedPair down = ApplyMove(d, kDown);
  EXPECT_EQ(d.cells[9], 6);
  EXPECT_EQ(d.blank, 6);
  EXPECT_EQ(down.blank_cell, 6);
  EXPECT_EQ(down.filled_cell, 9);
}

TEST_F(BoardTest, MoveThenOppositeRestoresEverything) {
  for (const int16_t size : {int16_t{3}, int16_t{4}, int16_t{10}}) {
    SetSize(size);
    BoardState b = BlankAt(2, 2);
    for (Direction d = 1; d <= 4; ++d) {
      BoardState moved = b;
      ApplyMove(moved, d);
      ApplyMove(moved, OppositeDirection(d));
      EXPECT_EQ(moved.cells, b.cells);
      EXPECT_EQ(moved.where, b.where);
      EXPECT_EQ(moved.blank, b.blank);
    }
  }
  EXPECT_EQ(OppositeDirection(0), 0);
  EXPECT_EQ(OppositeDirection(7), 0);
}

TEST_F(BoardTest, MovesKeepInvariantsAndLeaveStaleEntriesAlone) {
  SetSize(10);
  BoardState b = Usual();
  SetSize(4);
  ResetBoard(b, 4);  // a smaller board reuses the storage of a larger one
  for (int i = 0; i < 500; ++i) {
    const Direction d = NextRandomDirection();
    if (IsLegalMove(b, d)) ApplyMove(b, d);
  }
  std::array<bool, 17> seen{};
  for (int16_t c = 1; c <= 16; ++c) {
    const int16_t t = b.cells[static_cast<size_t>(c)];
    ASSERT_GE(t, 1);
    ASSERT_LE(t, 16);
    EXPECT_FALSE(seen[static_cast<size_t>(t)]);
    seen[static_cast<size_t>(t)] = true;
    EXPECT_EQ(b.where[static_cast<size_t>(t)], c);
  }
  EXPECT_EQ(b.blank, b.where[16]);
  EXPECT_EQ(b.cells[static_cast<size_t>(b.blank)], 16);
  for (int16_t c = 17; c <= 100; ++c) EXPECT_EQ(b.cells[static_cast<size_t>(c)], c);
}

TEST_F(BoardTest, SolvedTestAndTheFirstMisplacedNumber) {
  BoardState b = Usual();
  ApplyMove(b, kRight);
  EXPECT_FALSE(IsSolved(b, goal));
  ASSERT_EQ(FirstMisplacedCell(b, goal), 8);
  EXPECT_EQ(goal.TileAt(8), 8);  // the number the hint blinks
  EXPECT_TRUE(IsSolved(Usual(), goal));
  EXPECT_EQ(FirstMisplacedCell(Usual(), goal), 0);
}

TEST_F(BoardTest, HintIsTheBlankWhenARandomGoalsBlankIsTheFirstMismatch) {
  // Goal: blank in cell 5 (the middle); the play board differs first at cell 5.
  goal = BlankAt(2, 2);
  ASSERT_EQ(goal.blank, 5);
  BoardState b = goal;
  ApplyMove(b, kUp);  // the number below the blank moves into cell 5
  EXPECT_FALSE(IsSolved(b, goal));
  ASSERT_EQ(FirstMisplacedCell(b, goal), 5);
  EXPECT_EQ(goal.TileAt(5), 9);
}

TEST_F(BoardTest, BoardsEqualComparesOnlyTheNumberedCells) {
  BoardState a = Usual();
  BoardState b = Usual();
  b.cells[50] = 7;  // stale entry above N*N
  b.where[3] = 99;  // where is not compared
  EXPECT_TRUE(BoardsEqual(a, b));
  ApplyMove(b, kRight);
  EXPECT_FALSE(BoardsEqual(a, b));
}

TEST_F(BoardTest, ManhattanDistance) {
  EXPECT_EQ(ManhattanDistance(Usual(), goal), 0);
  BoardState b = Usual();
  ApplyMove(b, kRight);
  EXPECT_EQ(ManhattanDistance(b, goal), 1);  // the blank is not counted
  ApplyMove(b, kRight);
  ApplyMove(b, kDown);
  // 7 and 8 each one column right of home, 4 one row down.
  EXPECT_EQ(ManhattanDistance(b, goal), 3);
  SetSize(10);
  BoardState far = Usual();
  // Swap ends by hand: tile 1 in cell 99 and tile 99 in cell 1.
  far.cells[1] = 99;
  far.cells[99] = 1;
  far.where[1] = 99;
  far.where[99] = 1;
  EXPECT_EQ(ManhattanDistance(far, goal), 2 * (9 + 8));
}

}  // namespace
}  // namespace zq
