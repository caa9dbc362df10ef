#include "core/board.h"

#include <cstdlib>

namespace zq {

void ResetBoard(BoardState& board, int16_t size) {
  board.size = size;
  const int16_t area = board.Area();
  for (int16_t i = 1; i <= area; ++i) {
    board.cells[static_cast<size_t>(i)] = i;
    board.where[static_cast<size_t>(i)] = i;
  }
  board.blank = area;
}

bool IsLegalMove(int16_t size, int16_t blank, Direction direction) {
  switch (direction) {
    case kUp:
      return blank <= size * size - size;
    case kRight:
      return blank % size != 1;
    case kDown:
      return blank > size;
    case kLeft:
      return blank % size != 0;
    default:
      return false;
  }
}

MovedPair ApplyMove(BoardState& board, Direction direction) {
  const int16_t n = board.size;
  const int16_t old_blank = board.blank;
  int16_t source = old_blank;  // the cell of the number that moves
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
  const int16_t blank_tile = board.Area();
  cells[static_cast<size_t>(old_blank)] = cells[static_cast<size_t>(source)];
  where[static_cast<size_t>(cells[static_cast<size_t>(old_blank)])] = old_blank;
  cells[static_cast<size_t>(source)] = blank_tile;
  board.blank = source;
  where[static_cast<size_t>(blank_tile)] = source;
  return MovedPair{source, old_blank};
}

int16_t FirstMisplacedCell(const BoardState& board, const BoardState& goal) {
  const int16_t last = static_cast<int16_t>(board.Area() - 1);
  for (int16_t i = 1; i <= last; ++i)
    if (board.cells[static_cast<size_t>(i)] != goal.cells[static_cast<size_t>(i)]) return i;
  return 0;
}

int16_t ManhattanDistance(const BoardState& board, const BoardState& goal) {
  const int16_t n = board.size;
  const int16_t last = static_cast<int16_t>(board.Area() - 1);
  int16_t sum = 0;
  for (int16_t t = 1; t <= last; ++t) {
    const int16_t at = board.CellOf(t);
    const int16_t home = goal.CellOf(t);
    sum = static_cast<int16_t>(sum + std::abs(CellRow(n, home) - CellRow(n, at)) +
                               std::abs(CellColumn(n, home) - CellColumn(n, at)));
  }
  return sum;
}

}  // namespace zq
