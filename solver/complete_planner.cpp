#include "solver/complete_planner.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace zq {

namespace {

// The board with each cell holding its content's goal cell; false when the
// two are not boards of the size.
bool ToHome(int size, std::span<const int16_t> board, std::span<const int16_t> goal,
            HomeBoard& out) {
  if (size < 3 || size > 10) return false;
  const int cells = size * size;
  if (static_cast<int>(board.size()) != cells || static_cast<int>(goal.size()) != cells)
    return false;
  std::array<int, kBoardCapacity + 1> goal_cell{};
  goal_cell.fill(-1);
  for (int c = 0; c < cells; ++c) {
    const int t = goal[static_cast<std::size_t>(c)];
    if (t < 1 || t > cells || goal_cell[static_cast<std::size_t>(t)] >= 0) return false;
    goal_cell[static_cast<std::size_t>(t)] = c;
  }
  std::array<bool, kBoardCapacity + 1> seen{};
  out.n = size;
  for (int c = 0; c < cells; ++c) {
    const int t = board[static_cast<std::size_t>(c)];
    if (t < 1 || t > cells || seen[static_cast<std::size_t>(t)]) return false;
    seen[static_cast<std::size_t>(t)] = true;
    const auto home = static_cast<uint8_t>(goal_cell[static_cast<std::size_t>(t)]);
    out.home[static_cast<std::size_t>(c)] = home;
    out.cell_of[home] = static_cast<uint8_t>(c);
    if (t == cells) out.blank = c;
  }
  out.goal_blank = goal_cell[static_cast<std::size_t>(cells)];
  return true;
}

// Every move swaps the blank with a neighbour: it changes the parity of the
// permutation and of the blank's distance from its goal cell together, and
// at the goal both are even.
bool Reachable(const HomeBoard& b) {
  const int cells = b.n * b.n;
  std::array<bool, kBoardCapacity> visited{};
  int cycles = 0;
  for (int c = 0; c < cells; ++c) {
    if (visited[static_cast<std::size_t>(c)]) continue;
    ++cycles;
    for (int x = c; !visited[static_cast<std::size_t>(x)]; x = b.home[static_cast<std::size_t>(x)])
      visited[static_cast<std::size_t>(x)] = true;
  }
  const int distance =
      std::abs(b.blank / b.n - b.goal_blank / b.n) + std::abs(b.blank % b.n - b.goal_blank % b.n);
  return (cells - cycles) % 2 == distance % 2;
}

}  // namespace

std::vector<TableKey> FinishTables(int size, std::span<const int16_t> goal) {
  std::vector<TableKey> keys;
  HomeBoard home;
  if (!ToHome(size, goal, goal, home)) return keys;
  if (size == 3) {
    for (uint32_t group : TablesFor(3, home.goal_blank)) keys.push_back({3, group});
    return keys;
  }
  // The 3 x 3 block is always one with its goal's blank in a corner.
  for (uint32_t group : TablesFor(3, 0)) keys.push_back({3, group});
  int goal_in_block = home.goal_blank;
  if (size > 4) {
    const LineReduction::Rect block = LineReduction(home, 4).last_block();
    goal_in_block = (home.goal_blank / size - block.top) * 4 + home.goal_blank % size - block.left;
  }
  for (uint32_t group : TablesFor(4, goal_in_block)) keys.push_back({4, group});
  return keys;
}

bool CanReach(int size, std::span<const int16_t> board, std::span<const int16_t> goal) {
  HomeBoard home;
  return ToHome(size, board, goal, home) && Reachable(home);
}

CompletePlanner::CompletePlanner(int size, std::span<const int16_t> board,
                                 std::span<const int16_t> goal, PatternCache& cache, TableUse use)
    : cache_(cache) {
  HomeBoard home;
  if (!ToHome(size, board, goal, home) || !Reachable(home)) {
    status_ = PlanStatus::kUnsolvable;
    return;
  }
  n_ = size;
  start_ = home;
  const bool build = use == TableUse::kBuild;
  if (size == 3) {
    StartSearch(home, 0, 0, 3);
  } else if (size == 4) {
    if (build || TablesReady(home.goal_blank))
      StartSearch(home, 0, 0, 4);
    else
      reduction_.emplace(home, 3);
  } else {
    reduction_.emplace(home, 4);
    if (!build) {
      const LineReduction::Rect& block = reduction_->last_block();
      const int goal_in_block =
          (home.goal_blank / size - block.top) * 4 + home.goal_blank % size - block.left;
      if (!TablesReady(goal_in_block)) reduction_.emplace(home, 3);
    }
  }
}

bool CompletePlanner::TablesReady(int goal_blank) const {
  for (uint32_t group : TablesFor(4, goal_blank))
    if (!cache_.Ready(4, group)) return false;
  return true;
}

void CompletePlanner::Hurry() {
  if (status_ != PlanStatus::kPlanning || hurried_) return;
  hurried_ = true;
  if (n_ == 4 && search_) {
    search_.reset();
    reduction_.emplace(start_, 3);
    return;
  }
  if (!reduction_ || reduction_->block_side() == 3) return;
  // A block already finished: Finish takes the best of those found.
  if (choosing_ && best_ != SIZE_MAX) return;
  // From the lines placed so far, down to a 3 x 3 block instead.
  const HomeBoard board = reduction_->board();
  const LineReduction::Rect open = reduction_->open();
  reduction_.emplace(board, open, 3);
  choosing_ = false;
  candidates_.clear();
  order_.clear();
  prepared_ = 0;
  candidate_ = 0;
  best_ = SIZE_MAX;
  best_total_ = SIZE_MAX;
  fallback_ = SIZE_MAX;
  finish_.clear();
}

namespace {

// The block as a board of its own: its cells and goal cells numbered within
// it. Every number whose goal is in the block is in it.
int BlockOf(const HomeBoard& board, int top, int left, int side, std::array<uint8_t, 16>& home) {
  int blank = 0;
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      const int cell = (top + r) * board.n + left + c;
      const int goal = board.home[static_cast<std::size_t>(cell)];
      assert(goal / board.n >= top && goal / board.n < top + side && goal % board.n >= left &&
             goal % board.n < left + side);
      home[static_cast<std::size_t>(r * side + c)] =
          static_cast<uint8_t>((goal / board.n - top) * side + goal % board.n - left);
      if (cell == board.blank) blank = r * side + c;
    }
  }
  return blank;
}

}  // namespace

void CompletePlanner::StartSearch(const HomeBoard& board, int top, int left, int side) {
  std::array<uint8_t, 16> home{};
  const int blank = BlockOf(board, top, left, side, home);
  search_.emplace(side,
                  std::span<const uint8_t>(home.data(), static_cast<std::size_t>(side * side)),
                  blank, cache_);
}

PlanStatus CompletePlanner::Step(std::chrono::steady_clock::duration budget) {
  if (status_ != PlanStatus::kPlanning) return status_;
  const PlanDeadline deadline(budget);
  if (reduction_) {
    if (!choosing_) {
      if (!reduction_->Step(deadline, moves_)) return status_;
      choosing_ = true;
    }
    if (!Finish(deadline)) return status_;
  } else {
    if (!search_->Step(deadline)) return status_;
    finish_ = search_->moves();
    nodes_ = search_->nodes();
    search_.reset();
  }
  // The directions on the block are the directions on the board.
  moves_.insert(moves_.end(), finish_.begin(), finish_.end());
  status_ = PlanStatus::kDone;
  return status_;
}

bool CompletePlanner::Finish(const PlanDeadline& deadline) {
  const auto& finals = reduction_->finals();
  const LineReduction::Rect& block = reduction_->last_block();
  const int side = reduction_->block_side();
  if (candidates_.empty()) {
    for (const LineReduction::Final& f : finals) {
      std::array<uint8_t, 16> home{};
      const int blank = BlockOf(f.board, block.top, block.left, side, home);
      candidates_.emplace_back(
          side, std::span<const uint8_t>(home.data(), static_cast<std::size_t>(side * side)), blank,
          cache_);
      candidates_.back().set_node_limit(kFinishNodes);
    }
  }
  // Every block's bound first (the first one builds the tables).
  for (; prepared_ < candidates_.size(); ++prepared_)
    if (!candidates_[prepared_].Prepare(deadline)) return false;
  auto least = [&](std::size_t i) {
    return finals[i].moves.size() + static_cast<std::size_t>(candidates_[i].root_bound());
  };
  if (order_.empty()) {
    for (std::size_t i = 0; i < finals.size(); ++i) order_.push_back(i);
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return least(a) < least(b); });
  }
  for (; candidate_ < order_.size(); ++candidate_) {
    const std::size_t i = order_[candidate_];
    if (least(i) >= best_total_) break;        // this and all after it can only tie or lose
    if (hurried_ && best_ != SIZE_MAX) break;  // the moves are wanted now
    OptimalSearch& search = candidates_[i];
    // Once a way is known, the others get a tenth of the nodes: the ways
    // that beat it are nearly always found that soon, at half the work.
    if (best_ != SIZE_MAX && search.nodes() == 0) search.set_node_limit(kOtherFinishNodes);
    if (!search.Step(deadline)) {
      if (!search.out_of_nodes()) return false;
      if (fallback_ == SIZE_MAX)
        fallback_ = i;
      else
        search.ReleaseMemory();
      continue;
    }
    const std::size_t total = finals[i].moves.size() + search.moves().size();
    if (total < best_total_) {
      best_total_ = total;
      best_ = i;
    }
    if (deadline.Passed()) {
      ++candidate_;
      return false;
    }
  }
  if (best_ == SIZE_MAX) {
    // Every block needs a long search: go on with the first to its end.
    candidates_[fallback_].set_node_limit(0);
    if (!candidates_[fallback_].Step(deadline)) return false;
    best_ = fallback_;
  }
  finish_ = candidates_[best_].moves();
  for (const OptimalSearch& c : candidates_) nodes_ += c.nodes();
  candidates_.clear();
  reduction_->Commit(best_, moves_);
  return true;
}

}  // namespace zq
