// The complete method: a plan of moves that brings any solvable board to its
// goal, for every size from 3 x 3 to 10 x 10 and any goal formation (the
// goal's blank can be anywhere).
//
// - 3 x 3 and 4 x 4: the fewest moves (OptimalSearch).
// - 5 x 5 and up: rows and columns put in place one at a time
//   (LineReduction) down to a 4 x 4 block, which is then finished with the
//   fewest moves. The last line can be placed several ways, each leaving a
//   different block: the ways are taken in order of the least moves they
//   can need in all (the line's moves and the block's bound), each block's
//   finish searched up to a million nodes (about a fifth of a second), until
//   no way left can beat the best found. A block that needs a longer search
//   is passed over; only when every one does is the first searched to the
//   end.
//
// Planning runs in slices so that the caller can look at the keyboard in
// between: Step works for about the time it is given and keeps its place.
// It may run past the time by one piece of work: one way of placing a line
// (a few milliseconds on 10 x 10), a thousand-odd expansions of a table's
// build, a few thousand nodes of the search; and once, the first time a
// 4 x 4 table is wanted, about 10 ms to lay it out. The moves come out as they are decided: on the
// larger boards the first rows are known long before the plan is complete, and a caller may play
// them meanwhile. The plan does not depend on how the work was sliced.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "solver/line_reduction.h"
#include "solver/optimal_search.h"
#include "solver/pattern_database.h"

namespace zq {

// Whether a plan may build the 4 x 4 tables it lacks (seconds, once per
// run), or must make do with those ready: then a 4 x 4 board, or block, is
// brought down to 3 x 3 by a row and a column first, and only that block
// gets the fewest moves.
enum class TableUse { kBuild, kReadyOnly };

enum class PlanStatus {
  kPlanning,    // more to come: call Step again
  kDone,        // moves() brings the board to the goal
  kUnsolvable,  // the goal cannot be reached from the board, or they are not boards
};

class CompletePlanner {
 public:
  // `size` is N, 3 to 10. `board` and `goal` hold N*N tiles, cell 1 (top
  // left) first, row by row; tiles are 1 to N*N, N*N being the blank. The
  // databases of the fewest-moves search come from `cache`, which must
  // outlive the planner; tables it lacks are built by Step.
  CompletePlanner(int size, std::span<const int16_t> board, std::span<const int16_t> goal,
                  PatternCache& cache, TableUse use = TableUse::kBuild);

  PlanStatus Step(std::chrono::steady_clock::duration budget);
  // The moves are wanted now: a fewest-moves search of a 4 x 4 board or
  // block that has not ended is given up for the 3 x 3 way (the best block
  // finished so far is taken, if any). The moves already out stay.
  void Hurry();
  PlanStatus status() const { return status_; }

  // The moves decided so far, in the order they are to be played; later
  // steps only add to them. Directions: 1 Up, 2 Right, 3 Down, 4 Left (the
  // way the moving number travels).
  std::span<const int16_t> moves() const { return moves_; }

  // For the figures: the nodes of the fewest-moves part.
  int64_t search_nodes() const { return nodes_ + (search_ ? search_->nodes() : 0); }

 private:
  static constexpr int64_t kFinishNodes = 1'000'000;
  static constexpr int64_t kOtherFinishNodes = 100'000;

  void StartSearch(const HomeBoard& board, int top, int left, int side);
  bool TablesReady(int goal_blank) const;
  bool Finish(const PlanDeadline& deadline);

  PatternCache& cache_;
  PlanStatus status_ = PlanStatus::kPlanning;
  int n_ = 0;
  HomeBoard start_;
  bool hurried_ = false;
  std::optional<LineReduction> reduction_;
  std::optional<OptimalSearch> search_;
  // Choosing the last line: a search per way, prepared and in order of
  // their bounds; the one being searched, the best found so far, and the
  // first search that ran out of nodes, kept to go on with.
  bool choosing_ = false;
  std::vector<OptimalSearch> candidates_;
  std::vector<std::size_t> order_;
  std::size_t prepared_ = 0;
  std::size_t candidate_ = 0;
  std::size_t best_ = SIZE_MAX;
  std::size_t best_total_ = SIZE_MAX;
  std::vector<int16_t> finish_;
  std::size_t fallback_ = SIZE_MAX;
  int64_t nodes_ = 0;
  std::vector<int16_t> moves_;
};

// The tables plans toward `goal` (as CompletePlanner takes it) read: the
// 3 x 3 one first, which the finish without 4 x 4 tables needs, then the
// 4 x 4 ones, the small first. None for a goal that is not one.
std::vector<TableKey> FinishTables(int size, std::span<const int16_t> goal);

// True when `goal` can be reached from `board` (both as CompletePlanner
// takes them, and both permutations of 1..N*N).
bool CanReach(int size, std::span<const int16_t> board, std::span<const int16_t> goal);

}  // namespace zq
