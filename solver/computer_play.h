// The computer player of F6: a two-branch greedy search scored by Manhattan
// distance, committing moves to the real board when both picks agree.
#pragma once

#include <array>
#include <cstdint>

#include "core/board.h"

namespace zq {

class MoveQueue;

// 2 rows (branch 1, 2) by 4 columns (Up, Right, Down, Left), stored row by
// row; index with ScoreAt.
using ScoreTable = std::array<int16_t, 8>;
inline int16_t& ScoreAt(ScoreTable& t, int row, int direction) {
  return t[static_cast<size_t>((row - 1) * 4 + (direction - 1))];
}
inline int16_t ScoreAt(const ScoreTable& t, int row, int direction) {
  return t[static_cast<size_t>((row - 1) * 4 + (direction - 1))];
}

void ComputerPlay(GameState& g);
void ScoreMoves(GameState& g, ScoreTable& table, int row, const BoardState& board,
                Direction forbidden_direction);
void PickBestMove(const ScoreTable& table, int& branch, Direction& direction);
void ChooseMoves(GameState& g, const BoardState& board_1, const BoardState& board_2,
                 ScoreTable table, Direction& pick_1, Direction& pick_2, int& commit_branch);
void ReplayQueue(GameState& g, MoveQueue& queue, bool& stop_requested);
void HandleComputerKey(GameState& g, bool& stop_requested);

}  // namespace zq
