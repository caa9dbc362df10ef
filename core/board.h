// One position of the puzzle and the rules of a move. All board arithmetic is
// 16-bit signed, as the game defines it; the operations read the board size
// from the game state when they run.
#pragma once

#include <array>
#include <cstdint>

namespace zq {

struct GameState;

using Direction = int16_t;
inline constexpr Direction kNoDirection = 0;
inline constexpr Direction kUp = 1;
inline constexpr Direction kRight = 2;
inline constexpr Direction kDown = 3;
inline constexpr Direction kLeft = 4;

inline constexpr int kBoardCapacity = 100;

struct BoardState {
  // Indexed 1..100; entry 0 is unused.
  std::array<int16_t, kBoardCapacity + 1> cells{};
  std::array<int16_t, kBoardCapacity + 1> where{};
  int16_t blank = 0;
};

int16_t CellRow(const GameState& g, int16_t cell);
int16_t CellColumn(const GameState& g, int16_t cell);
void ResetBoard(const GameState& g, BoardState& board);
bool IsLegalMove(const GameState& g, int16_t blank, Direction direction);
void ApplyMove(GameState& g, BoardState& board, Direction direction, bool redraw);
Direction OppositeDirection(Direction direction);
bool IsSolved(GameState& g, const BoardState& board, const BoardState& goal_board);
bool BoardsEqual(const GameState& g, const BoardState& first, const BoardState& second);
int16_t ManhattanDistance(const GameState& g, const BoardState& board);

}  // namespace zq
