// One position of the puzzle as a value that knows its size, and the rules
// of the game on it as pure functions: nothing here draws, sounds, reads a
// key or touches the game state. Board arithmetic is 16-bit signed with
// truncating division, as the game defines it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zq {

// The way the moving number travels; 0 is no direction.
using Direction = int16_t;
inline constexpr Direction kNoDirection = 0;
inline constexpr Direction kUp = 1;
inline constexpr Direction kRight = 2;
inline constexpr Direction kDown = 3;
inline constexpr Direction kLeft = 4;

inline constexpr int16_t kSmallestBoard = 3;
inline constexpr int16_t kLargestBoard = 10;
inline constexpr int kBoardCapacity = kLargestBoard * kLargestBoard;

// Cells are numbered 1 to N*N row by row from the top left; the blank is
// the tile N*N. Only entries 1 to N*N mean anything: the rules never read or
// write the others, so a smaller board can reuse the storage of a larger one.
struct BoardState {
  int16_t size = 0;  // N, 3 to 10
  // Indexed 1..100; entry 0 is unused.
  std::array<int16_t, kBoardCapacity + 1> cells{};  // the tile in each cell
  std::array<int16_t, kBoardCapacity + 1> where{};  // the cell of each tile
  int16_t blank = 0;                                // the blank's cell

  int16_t Area() const { return static_cast<int16_t>(size * size); }
  int16_t TileAt(int16_t cell) const { return cells[static_cast<std::size_t>(cell)]; }
  int16_t CellOf(int16_t tile) const { return where[static_cast<std::size_t>(tile)]; }
};

// The two cells a move changed: the new blank, and the old blank that now
// holds the moved number.
struct MovedPair {
  int16_t blank_cell = 0;
  int16_t filled_cell = 0;
};

// Row and column (1 to N) of a cell on a board of size N. In the header:
// the drawing and the search call them for every cell they touch.
inline int16_t CellRow(int16_t size, int16_t cell) {
  return static_cast<int16_t>(cell % size != 0 ? cell / size + 1 : cell / size);
}
inline int16_t CellColumn(int16_t size, int16_t cell) {
  return static_cast<int16_t>(cell % size != 0 ? cell % size : size);
}

// The usual formation of size N: tile i in cell i, the blank last.
void ResetBoard(BoardState& board, int16_t size);

// Whether a move can be played with the blank in `blank`; any direction
// other than 1 to 4 is not.
bool IsLegalMove(int16_t size, int16_t blank, Direction direction);
inline bool IsLegalMove(const BoardState& board, Direction direction) {
  return IsLegalMove(board.size, board.blank, direction);
}

// Plays a legal move (the caller checks) and returns the cells it changed.
MovedPair ApplyMove(BoardState& board, Direction direction);

// 1 and 3, 2 and 4; anything else gives 0. In the header: the searches
// call it for every node.
constexpr Direction OppositeDirection(Direction direction) {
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

// The first cell of 1 to N*N - 1 whose tiles differ, or 0 when none does:
// the goal's tile there is the first misplaced number. The last cell is not
// compared (it agrees when the others do); nor are `where` and `blank`.
int16_t FirstMisplacedCell(const BoardState& board, const BoardState& goal);
inline bool IsSolved(const BoardState& board, const BoardState& goal) {
  return FirstMisplacedCell(board, goal) == 0;
}
// Two positions are the same when cells 1 to N*N - 1 agree.
inline bool BoardsEqual(const BoardState& first, const BoardState& second) {
  return FirstMisplacedCell(first, second) == 0;
}

// Rows plus columns of every number from its cell on the goal; the blank is
// not counted. At most 99 x 18, so it fits 16 bits.
int16_t ManhattanDistance(const BoardState& board, const BoardState& goal);

}  // namespace zq
