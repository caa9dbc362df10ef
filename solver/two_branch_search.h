// The computer player's search on plain board values: two branches, each a
// private copy of the board extended by one greedy move per step, every
// candidate scored by its Manhattan distance to the goal. It keeps its own
// state record and touches nothing else: the caller plays the moves it
// commits on the real board.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/board.h"
#include "solver/cycle_detector.h"
#include "solver/move_queue.h"

namespace zq {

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
  int64_t queued = 0;    // items in `queue`, kept for the figures below
  int16_t distance = 0;  // ManhattanDistance(board, goal), kept in step with it
};

// What scoring needs of one board size and goal, worked out once per run of
// computer play so that a trial move costs a few table reads instead of a
// board copy and a full distance. The scores are the same: only the moving
// number's distance changes.
struct SearchTables {
  // to_goal[t][c]: rows plus columns from cell c to tile t's goal cell.
  std::array<std::array<uint8_t, kBoardCapacity + 1>, kBoardCapacity + 1> to_goal{};
  // source[c][d]: with the blank in cell c, the cell whose number direction
  // d moves; 0 when d is not legal there.
  std::array<std::array<int16_t, 5>, kBoardCapacity + 1> source{};
};

// The whole state of one run of the search. The counters are not used by
// the search itself; they let a caller measure it.
struct ComputerSearch {
  BoardState goal{};
  SearchBranch branch_1;
  SearchBranch branch_2;
  SearchTables tables;
  // The step after a state depends on that state alone: both branch boards
  // and both forbidden directions. Watched at the top of every step, commits
  // and all; once it repeats, the search can never reach the goal.
  CycleDetector cycle;
  // Set when a branch has reached the goal, or by the caller (Esc): the
  // caller's loop tests it at the top of every step.
  bool stop_requested = false;
  // Set when the state has come round again: from then on the search only
  // goes round the same steps, with or without commits on the way.
  bool cycle_found = false;
  int64_t cycle_length = 0;    // steps in one round of that cycle
  int64_t steps = 0;           // passes of the loop, goal tests included
  int64_t replayed_moves = 0;  // moves handed to the real board
  int64_t longest_queue = 0;   // most items one queue has held
  // The latest search step's picks and commit (0 before the first one).
  Direction last_pick_1 = kNoDirection;
  Direction last_pick_2 = kNoDirection;
  int last_commit = 0;

  SearchBranch& Branch(int which) { return which == 1 ? branch_1 : branch_2; }
};

// What one step of the search asks of its caller.
enum class StepKind {
  kGoal,    // a branch is on the goal: play its queue, and play ends
  kSearch,  // the two picks are made; a commit's queue is played first
  kCycle,   // caught in a cycle: the search will never reach the goal
};
struct SearchStep {
  StepKind kind = StepKind::kSearch;
  // The branch whose queue the caller plays on the real board before
  // AdvanceSearch: the one on the goal, or the one committed (0: none).
  int replay_branch = 0;
  Direction pick_1 = kNoDirection;
  Direction pick_2 = kNoDirection;
};

// Both branches begin as copies of the real board, neither may begin with
// `forbidden`. The queues are the caller's and are emptied here.
void StartSearch(ComputerSearch& search, const BoardState& play, const BoardState& goal,
                 Direction forbidden, MoveQueue& queue_1, MoveQueue& queue_2);
// Decides the next step: the goal tests, the cycle check, the scores and the
// two picks. It records what deciding saw (the step count, the cycle
// detector's record of the state, the stop at the goal): the detector's
// check is its record, and a step is counted where it is decided. The
// boards, the queues and the forbidden moves, all that the caller's replay
// and AdvanceSearch read, it leaves alone.
SearchStep NextSearchStep(ComputerSearch& search);
// Carries a step out once the caller has played `replay_branch`'s queue:
// the other queue is thrown away, the boards copied at a commit, and the
// picks queued and made on the branch boards.
void AdvanceSearch(ComputerSearch& search, const SearchStep& step);
// Throws away whatever the queues still hold.
void EndSearch(ComputerSearch& search);

// The plain scoring: a copy of the board per move and a full distance each.
void ScoreMoves(ScoreTable& table, int row, const BoardState& board, const BoardState& goal,
                Direction forbidden_direction);
// The same scores from the tables, given the board's own distance.
void BuildSearchTables(const BoardState& goal, SearchTables& tables);
int16_t TableDistance(const SearchTables& tables, const BoardState& board);
void ScoreMovesFast(const SearchTables& tables, ScoreTable& table, int row, const BoardState& board,
                    Direction forbidden_direction, int16_t distance);

// The lowest score, ties to branch 1 and then to the lower direction.
// `branch` is 0 when every entry is -1, and `direction` then keeps the
// value it came with.
struct BestMove {
  int branch = 0;
  Direction direction = kNoDirection;
};
BestMove PickBestMove(const ScoreTable& table, Direction direction);

// The two continuations of a step: each branch's pick, and the branch both
// grew out of (0: they grew out of different branches).
struct Picks {
  Direction pick_1 = kNoDirection;
  Direction pick_2 = kNoDirection;
  int commit_branch = 0;
};
// The boards are only read; the table is the function's own copy.
Picks ChooseMoves(const BoardState& board_1, const BoardState& board_2, ScoreTable table);

}  // namespace zq
