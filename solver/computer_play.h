// The computer player of F6: a two-branch greedy search scored by Manhattan
// distance, committing moves to the real board when both picks agree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/board.h"

namespace zq {

class MoveQueue;

// 2 rows (branch 1, 2) by 4 columns (Up, Right, Down, Left), stored row by
// row; index with ScoreAt. -1 marks a move the branch may not play.
using ScoreTable = std::array<int16_t, 8>;
inline int16_t& ScoreAt(ScoreTable& t, int row, int direction) {
  return t[static_cast<std::size_t>((row - 1) * 4 + (direction - 1))];
}
inline int16_t ScoreAt(const ScoreTable& t, int row, int direction) {
  return t[static_cast<std::size_t>((row - 1) * 4 + (direction - 1))];
}

// One search branch: a private copy of the board, the move it may not play
// next (the reverse of its own last one) and the queue of the moves it has
// made since the last commit. Playing the queue on the real board gives the
// branch's board.
struct SearchBranch {
  BoardState board{};
  Direction forbidden_direction = kNoDirection;
  MoveQueue* queue = nullptr;
  int64_t queued = 0;  // items in `queue`, kept for the figures below
};

// The whole state of one run of computer play. The counters are not used by
// the search itself; they let a caller measure it.
struct ComputerSearch {
  SearchBranch branch_1;
  SearchBranch branch_2;
  bool stop_requested = false;
  int64_t steps = 0;           // passes of the loop, goal tests included
  int64_t replayed_moves = 0;  // moves made on the real board
  int64_t longest_queue = 0;   // most items one queue has held
};

void ComputerPlay(GameState& g);

// The parts ComputerPlay is made of, for callers that run the search without
// the screen work around it: StartSearch sets both branches up from the real
// board, SearchStep runs one pass of the loop (a goal test and its replay, or
// a search step), EndSearch throws away whatever the queues still hold.
void StartSearch(GameState& g, ComputerSearch& search);
void SearchStep(GameState& g, ComputerSearch& search);
void EndSearch(GameState& g, ComputerSearch& search);

void ScoreMoves(GameState& g, ScoreTable& table, int row, const BoardState& board,
                Direction forbidden_direction);
void PickBestMove(const ScoreTable& table, int& branch, Direction& direction);
// The boards are only read; the table is the function's own copy.
void ChooseMoves(GameState& g, const BoardState& board_1, const BoardState& board_2,
                 ScoreTable table, Direction& pick_1, Direction& pick_2, int& commit_branch);
void ReplayQueue(GameState& g, MoveQueue& queue, bool& stop_requested);
void HandleComputerKey(GameState& g, bool& stop_requested);

}  // namespace zq
