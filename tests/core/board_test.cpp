#include "core/board.h"

#include <gtest/gtest.h>

#include "console/scripted/scripted_backend.h"
#include "game/game_state.h"

namespace zq {
namespace {

class BoardTest : public ::testing::Test {
 protected:
  BoardTest() : con(backend, ConsoleOptions{{}, 1}), g(con) { SetSize(3); }
  void SetSize(int16_t n) {
    g.size = n;
    ResetBoard(g, g.goal);
  }
  BoardState Usual() {
    BoardState b;
    ResetBoard(g, b);
    return b;
  }
  // Blank moved to a cell by legal moves: walk it up and left.
  BoardState BlankAt(int16_t row, int16_t column) {
    BoardState b = Usual();
    for (int16_t r = g.size; r > row; --r) ApplyMove(g, b, kDown, false);
    for (int16_t c = g.size; c > column; --c) ApplyMove(g, b, kRight, false);
    return b;
  }
  ScriptedBackend backend;
  Console con;
  GameState g;
};

TEST_F(BoardTest, CellGeometry) {
  for (int16_t n = 3; n <= 10; ++n) {
    SetSize(n);
    EXPECT_EQ(CellRow(g, n), 1);
    EXPECT_EQ(CellColumn(g, n), n);
    EXPECT_EQ(CellRow(g, n + 1), 2);
    EXPECT_EQ(CellColumn(g, n + 1), 1);
    EXPECT_EQ(CellRow(g, n * n), n);
    EXPECT_EQ(CellColumn(g, n * n), n);
    EXPECT_EQ(CellRow(g, 1), 1);
    EXPECT_EQ(CellColumn(g, 1), 1);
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
    EXPECT_EQ(IsLegalMove(g, b.blank, kUp), c.up);
    EXPECT_EQ(IsLegalMove(g, b.blank, kRight), c.right);
    EXPECT_EQ(IsLegalMove(g, b.blank, kDown), c.down);
    EXPECT_EQ(IsLegalMove(g, b.blank, kLeft), c.left);
    EXPECT_FALSE(IsLegalMove(g, b.blank, 0));
    EXPECT_FALSE(IsLegalMove(g, b.blank, 5));
  }
}

TEST_F(BoardTest, RightFromUsualMovesEightIntoTheCorner) {
  BoardState b = Usual();
  ApplyMove(g, b, kRight, false);
  EXPECT_EQ(b.cells[8], 9);
  EXPECT_EQ(b.cells[9], 8);
  EXPECT_EQ(b.where[8], 9);
  EXPECT_EQ(b.where[9], 8);
  EXPECT_EQ(b.blank, 8);
  EXPECT_EQ(g.last_direction, kRight);

  BoardState d = Usual();
  ApplyMove(g, d, kDown, false);
  EXPECT_EQ(d.cells[9], 6);
  EXPECT_EQ(d.blank, 6);
}

TEST_F(BoardTest, MoveThenOppositeRestoresEverything) {
  for (int16_t n : {3, 4, 10}) {
    SetSize(n);
    BoardState b = BlankAt(2, 2);
    for (Direction d = 1; d <= 4; ++d) {
      BoardState moved = b;
      ApplyMove(g, moved, d, false);
      ApplyMove(g, moved, OppositeDirection(d), false);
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
  ResetBoard(g, b);  // a smaller board reuses the storage of a larger one
  for (int i = 0; i < 500; ++i) {
    const Direction d = static_cast<Direction>(con.RandomBelow(4) + 1);
    if (IsLegalMove(g, b.blank, d)) ApplyMove(g, b, d, false);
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

TEST_F(BoardTest, IsSolvedSetsHintOnlyOnMismatch) {
  BoardState b = Usual();
  ApplyMove(g, b, kRight, false);
  g.hint_tile = 0;
  EXPECT_FALSE(IsSolved(g, b, g.goal));
  EXPECT_EQ(g.hint_tile, 8);
  g.hint_tile = 42;
  EXPECT_TRUE(IsSolved(g, Usual(), g.goal));
  EXPECT_EQ(g.hint_tile, 42);
}

TEST_F(BoardTest, HintIsTheBlankWhenARandomGoalsBlankIsTheFirstMismatch) {
  // Goal: blank in cell 5 (the middle); the play board differs first at cell 5.
  g.goal = BlankAt(2, 2);
  ASSERT_EQ(g.goal.blank, 5);
  BoardState b = g.goal;
  ApplyMove(g, b, kUp, false);  // the number below the blank moves into cell 5
  EXPECT_FALSE(IsSolved(g, b, g.goal));
  EXPECT_EQ(g.hint_tile, 9);
}

TEST_F(BoardTest, BoardsEqualComparesOnlyTheNumberedCells) {
  BoardState a = Usual();
  BoardState b = Usual();
  b.cells[50] = 7;  // stale entry above N*N
  b.where[3] = 99;  // where is not compared
  EXPECT_TRUE(BoardsEqual(g, a, b));
  ApplyMove(g, b, kRight, false);
  EXPECT_FALSE(BoardsEqual(g, a, b));
}

TEST_F(BoardTest, ManhattanDistance) {
  EXPECT_EQ(ManhattanDistance(g, Usual()), 0);
  BoardState b = Usual();
  ApplyMove(g, b, kRight, false);
  EXPECT_EQ(ManhattanDistance(g, b), 1);  // the blank is not counted
  ApplyMove(g, b, kRight, false);
  ApplyMove(g, b, kDown, false);
  // 7 and 8 each one column right of home, 4 one row down.
  EXPECT_EQ(ManhattanDistance(g, b), 3);
  SetSize(10);
  BoardState far = Usual();
  // Swap ends by hand: tile 1 in cell 99 and tile 99 in cell 1.
  far.cells[1] = 99;
  far.cells[99] = 1;
  far.where[1] = 99;
  far.where[99] = 1;
  EXPECT_EQ(ManhattanDistance(g, far), 2 * (9 + 8));
}

}  // namespace
}  // namespace zq
