#include "core/board.h"

#include <cstdlib>

#include "display/playfield.h"
#include "game/game_state.h"

namespace zq {

namespace {
int16_t Area(const GameState& g) { return static_cast<int16_t>(g.size * g.size); }
}  // namespace

int16_t CellRow(const GameState& g, int16_t cell) {
  const int16_t n = g.size;
  return static_cast<int16_t>(cell % n != 0 ? cell / n + 1 : cell / n);
}

int16_t CellColumn(const GameState& g, int16_t cell) {
  const int16_t n = g.size;
  return static_cast<int16_t>(cell % n != 0 ? cell % n : n);
}

void ResetBoard(const GameState& g, BoardState& board) {
  const int16_t area = Area(g);
  for (int16_t i = 1; i <= area; ++i) {
    board.cells[static_cast<size_t>(i)] = i;
    board.where[static_cast<size_t>(i)] = i;
  }
  board.blank = area;
}

bool IsLegalMove(const GameState& g, int16_t blank, Direction direction) {
  const int16_t n = g.size;
  switch (direction) {
    case kUp:
      return blank <= Area(g) - n;
    case kRight:
      return blank % n != 1;
    case kDown:
      return blank > n;
    case kLeft:
      return blank % n != 0;
    default:
      return false;
  }
}

void ApplyMove(GameState& g, BoardState& board, Direction direction, bool redraw) {
  const int16_t n = g.size;
  const int16_t old_blank = board.blank;
  int16_t source = old_blank;
  switch (direction) {
    case kUp:
      source = static_cast<int16_t>(old_blank + n);
      break;
    case kRight:
      source = static_cast<int16_t>(old_blank - 1);
      break;
    case kDown:
      source = static_cast<int16_t>(old_blank - n);
      break;
    case kLeft:
      source = static_cast<int16_t>(old_blank + 1);
      break;
    default:
      break;
  }
  auto& cells = board.cells;
  auto& where = board.where;
  cells[static_cast<size_t>(old_blank)] = cells[static_cast<size_t>(source)];
  where[static_cast<size_t>(cells[static_cast<size_t>(old_blank)])] = old_blank;
  cells[static_cast<size_t>(source)] = Area(g);
  board.blank = source;
  where[static_cast<size_t>(Area(g))] = source;
  g.last_direction = direction;
  if (redraw) RedrawMovedPair(g, board, source, old_blank, 14);
}

Direction OppositeDirection(Direction direction) {
  switch (direction) {
    case kUp:
      return kDown;
    case kRight:
      return kLeft;
    case kDown:
      return kUp;
    case kLeft:
      return kRight;
    default:
      return kNoDirection;
  }
}

bool IsSolved(GameState& g, const BoardState& board, const BoardState& goal_board) {
  const int16_t last = static_cast<int16_t>(Area(g) - 1);
  for (int16_t i = 1; i <= last; ++i) {
    const auto k = static_cast<size_t>(i);
    if (board.cells[k] != goal_board.cells[k]) {
      g.hint_tile = goal_board.cells[k];
      return false;
    }
  }
  return true;
}

bool BoardsEqual(const GameState& g, const BoardState& first, const BoardState& second) {
  const int16_t last = static_cast<int16_t>(Area(g) - 1);
  for (int16_t i = 1; i <= last; ++i)
    if (first.cells[static_cast<size_t>(i)] != second.cells[static_cast<size_t>(i)]) return false;
  return true;
}

int16_t ManhattanDistance(const GameState& g, const BoardState& board) {
  const int16_t last = static_cast<int16_t>(Area(g) - 1);
  int16_t sum = 0;
  for (int16_t t = 1; t <= last; ++t) {
    const int16_t at = board.where[static_cast<size_t>(t)];
    const int16_t home = g.goal.where[static_cast<size_t>(t)];
    sum = static_cast<int16_t>(sum + std::abs(CellRow(g, home) - CellRow(g, at)) +
                               std::abs(CellColumn(g, home) - CellColumn(g, at)));
  }
  return sum;
}

}  // namespace zq
