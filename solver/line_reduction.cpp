#include "solver/line_reduction.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdlib>

#include "solver/slide_grid.h"

namespace zq {

void HomeBoard::Slide(int to, std::vector<int16_t>& moves) {
  const uint8_t label = home[static_cast<std::size_t>(to)];
  home[static_cast<std::size_t>(blank)] = label;
  cell_of[label] = static_cast<uint8_t>(blank);
  home[static_cast<std::size_t>(to)] = static_cast<uint8_t>(goal_blank);
  cell_of[static_cast<std::size_t>(goal_blank)] = static_cast<uint8_t>(to);
  moves.push_back(slide::DirectionBetween(n, blank, to));
  blank = to;
}

void Router::NewSearch() {
  if (seen_.empty()) {
    const auto states = static_cast<std::size_t>(kBoardCapacity * kBoardCapacity);
    seen_.assign(states, 0);
    closed_.assign(states, 0);
    cost_.assign(states, 0);
    via_.assign(states, 0);
    queue_.assign(states, 0);
  }
  if (++search_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    std::fill(closed_.begin(), closed_.end(), 0);
    search_ = 1;
  }
}

bool Router::Tile(HomeBoard& board, const CellSet& fixed, int label, int target,
                  std::vector<int16_t>& moves) {
  const int n = board.n;
  const int cells = n * n;
  const int start_tile = board.cell_of[static_cast<std::size_t>(label)];
  if (start_tile == target) return true;
  NewSearch();
  // A state is where the number is and where the blank is; A* over them.
  // The bound: the blank must first reach a cell next to the number on its
  // way, and then each cell the number travels costs a move, and going round
  // the number to push it on costs two more moves for a turn and four for
  // a straight push; a long stretch one way needs straight pushes. It never
  // overestimates, so the route found is a shortest one.
  auto index = [cells](int tile, int blank) {
    return static_cast<std::size_t>(tile * cells + blank);
  };
  auto apart = [n](int a, int b) { return std::abs(a / n - b / n) + std::abs(a % n - b % n); };
  const int target_row = target / n;
  const int target_column = target % n;
  auto estimate = [&](int tile, int blank) {
    const int rows = target_row - tile / n;
    const int columns = target_column - tile % n;
    if (rows == 0 && columns == 0) return 0;
    int reach = INT_MAX;
    if (rows != 0) reach = apart(blank, tile + (rows > 0 ? n : -n));
    if (columns != 0) reach = std::min(reach, apart(blank, tile + (columns > 0 ? 1 : -1)));
    const int longer = std::max(std::abs(rows), std::abs(columns));
    const int shorter = std::min(std::abs(rows), std::abs(columns));
    return reach + 1 + 3 * (longer + shorter - 1) + 2 * std::max(0, longer - shorter - 1);
  };
  int f = 0;       // the lowest list that may hold a state
  int lowest = 0;  // the lowest list used, to be emptied at the end
  auto open = [&](int at, std::size_t state) {
    if (static_cast<std::size_t>(at) >= open_.size())
      open_.resize(static_cast<std::size_t>(at) + 64);
    open_[static_cast<std::size_t>(at)].push_back(static_cast<uint16_t>(state));
    f = std::min(f, at);
    lowest = std::min(lowest, at);
  };
  const std::size_t start = index(start_tile, board.blank);
  seen_[start] = search_;
  cost_[start] = 0;
  f = lowest = estimate(start_tile, board.blank);
  open(f, start);
  std::size_t found = SIZE_MAX;
  while (found == SIZE_MAX) {
    while (static_cast<std::size_t>(f) < open_.size() && open_[static_cast<std::size_t>(f)].empty())
      ++f;
    if (static_cast<std::size_t>(f) >= open_.size()) break;
    // Last in, first out among equals: the deeper states, nearer the end.
    const std::size_t state = open_[static_cast<std::size_t>(f)].back();
    open_[static_cast<std::size_t>(f)].pop_back();
    if (closed_[state] == search_) continue;
    closed_[state] = search_;
    const int tile = static_cast<int>(state) / cells;
    const int blank = static_cast<int>(state) % cells;
    if (tile == target) {
      found = state;
      break;
    }
    const int cost = cost_[state] + 1;
    for (int d = 1; d <= 4; ++d) {
      const int to = slide::BlankAfter(n, blank, d);
      if (to < 0 || fixed[static_cast<std::size_t>(to)]) continue;
      // Into the number's cell, the blank pushes the number back into its own.
      const int next_tile = to == tile ? blank : tile;
      const std::size_t next = index(next_tile, to);
      if (seen_[next] == search_ && cost_[next] <= cost) continue;
      // The bound can drop by more than one a move, so a state done already
      // may be reached again more cheaply: it is opened again.
      seen_[next] = search_;
      closed_[next] = 0;
      cost_[next] = static_cast<uint16_t>(cost);
      via_[next] = static_cast<uint8_t>(d);
      open(cost + estimate(next_tile, to), next);
    }
  }
  for (std::size_t b = static_cast<std::size_t>(lowest); b < open_.size(); ++b) open_[b].clear();
  if (found == SIZE_MAX) return false;
  // Walk back to the start, then play the blank's moves forwards.
  std::array<uint8_t, kBoardCapacity * kBoardCapacity> path;
  std::size_t length = 0;
  for (std::size_t state = found; state != start;) {
    const Direction d = via_[state];
    path[length++] = static_cast<uint8_t>(d);
    const int tile = static_cast<int>(state) / cells;
    const int blank = static_cast<int>(state) % cells;
    const int before = slide::BlankAfter(n, blank, OppositeDirection(d));
    state = before == tile ? index(blank, before) : index(tile, before);
  }
  while (length > 0) board.Slide(slide::BlankAfter(n, board.blank, path[--length]), moves);
  return true;
}

bool Router::Blank(HomeBoard& board, const CellSet& fixed, int target,
                   std::vector<int16_t>& moves) {
  const int n = board.n;
  if (board.blank == target) return true;
  NewSearch();
  std::size_t head = 0;
  std::size_t tail = 0;
  queue_[tail++] = static_cast<uint16_t>(board.blank);
  seen_[static_cast<std::size_t>(board.blank)] = search_;
  bool found = false;
  while (head < tail && !found) {
    const int cell = queue_[head++];
    for (int d = 1; d <= 4 && !found; ++d) {
      const int to = slide::BlankAfter(n, cell, d);
      if (to < 0 || fixed[static_cast<std::size_t>(to)] ||
          seen_[static_cast<std::size_t>(to)] == search_)
        continue;
      seen_[static_cast<std::size_t>(to)] = search_;
      via_[static_cast<std::size_t>(to)] = static_cast<uint8_t>(d);
      found = to == target;
      queue_[tail++] = static_cast<uint16_t>(to);
    }
  }
  if (!found) return false;
  std::array<uint8_t, kBoardCapacity> path;
  std::size_t length = 0;
  for (int cell = target; cell != board.blank;) {
    const Direction d = via_[static_cast<std::size_t>(cell)];
    path[length++] = static_cast<uint8_t>(d);
    cell = slide::BlankAfter(n, cell, OppositeDirection(d));
  }
  while (length > 0) board.Slide(slide::BlankAfter(n, board.blank, path[--length]), moves);
  return true;
}

bool Router::Pair(HomeBoard& board, const CellSet& fixed, int a, int b,
                  std::vector<int16_t>& moves) {
  const int n = board.n;
  const auto cells = static_cast<uint32_t>(n * n);
  auto index = [cells](uint32_t pa, uint32_t pb, uint32_t blank) {
    return (pa * cells + pb) * cells + blank;
  };
  // Its own space, a few megabytes, given back when done: it is seldom needed.
  std::vector<uint8_t> via(static_cast<std::size_t>(cells) * cells * cells, 0);
  std::vector<uint32_t> queue;
  const uint32_t start =
      index(board.cell_of[static_cast<std::size_t>(a)], board.cell_of[static_cast<std::size_t>(b)],
            static_cast<uint32_t>(board.blank));
  via[start] = 5;  // seen, reached by no move
  queue.push_back(start);
  uint32_t found = UINT32_MAX;
  for (std::size_t head = 0; head < queue.size() && found == UINT32_MAX; ++head) {
    const uint32_t state = queue[head];
    const auto blank = static_cast<int>(state % cells);
    const auto pb = static_cast<int>(state / cells % cells);
    const auto pa = static_cast<int>(state / cells / cells);
    for (int d = 1; d <= 4; ++d) {
      const int to = slide::BlankAfter(n, blank, d);
      if (to < 0 || fixed[static_cast<std::size_t>(to)]) continue;
      const int na = to == pa ? blank : pa;
      const int nb = to == pb ? blank : pb;
      const uint32_t next =
          index(static_cast<uint32_t>(na), static_cast<uint32_t>(nb), static_cast<uint32_t>(to));
      if (via[next] != 0) continue;
      via[next] = static_cast<uint8_t>(d);
      if (na == a && nb == b) {
        found = next;
        break;
      }
      queue.push_back(next);
    }
  }
  if (found == UINT32_MAX) return false;
  std::vector<uint8_t> path;
  for (uint32_t state = found; state != start;) {
    const Direction d = via[state];
    path.push_back(static_cast<uint8_t>(d));
    const auto blank = static_cast<int>(state % cells);
    auto pb = static_cast<int>(state / cells % cells);
    auto pa = static_cast<int>(state / cells / cells);
    const int before = slide::BlankAfter(n, blank, OppositeDirection(d));
    if (pa == before) pa = blank;
    if (pb == before) pb = blank;
    state =
        index(static_cast<uint32_t>(pa), static_cast<uint32_t>(pb), static_cast<uint32_t>(before));
  }
  for (std::size_t i = path.size(); i-- > 0;)
    board.Slide(slide::BlankAfter(n, board.blank, path[i]), moves);
  return true;
}

namespace {

// The first row (or column) of the block of `side` lines inside lines
// low..high that holds line `blank_line` of the goal's blank: the blank on
// the block's edge where the open part allows, so that the block's goal has
// the blank in a corner.
int BlockStart(int low_line, int high_line, int blank_line, int side) {
  const int low = std::max(low_line, blank_line - (side - 1));
  const int high = std::min(blank_line, high_line - (side - 1));
  if (blank_line - (side - 1) >= low && blank_line - (side - 1) <= high)
    return blank_line - (side - 1);
  if (blank_line <= high) return blank_line;
  return low;
}

}  // namespace

LineReduction::LineReduction(const HomeBoard& board, int side)
    : LineReduction(board, Rect{0, board.n - 1, 0, board.n - 1}, side) {}

LineReduction::LineReduction(const HomeBoard& board, const Rect& open, int side)
    : board_(board), open_(open) {
  const int n = board.n;
  const int top = BlockStart(open.top, open.bottom, board.goal_blank / n, side);
  const int left = BlockStart(open.left, open.right, board.goal_blank % n, side);
  last_ = {top, top + side - 1, left, left + side - 1};
}

void LineReduction::ListWays() {
  ways_.clear();
  next_way_ = 0;
  have_best_ = false;
  finals_.clear();
  last_line_ = (last_.top - open_.top) + (open_.bottom - last_.bottom) + (last_.left - open_.left) +
                   (open_.right - last_.right) ==
               1;
  std::vector<Side> sides;
  if (open_.top < last_.top) sides.push_back(kTopSide);
  if (open_.bottom > last_.bottom) sides.push_back(kBottomSide);
  if (open_.left < last_.left) sides.push_back(kLeftSide);
  if (open_.right > last_.right) sides.push_back(kRightSide);
  for (Side side : sides)
    for (Order order : {kForward, kBackward, kBothEnds}) ways_.push_back({side, order});
}

bool LineReduction::FinishLine(Finish finish, int x, int y, int inward, int park, CellSet fixed,
                               HomeBoard& board, std::vector<int16_t>& moves) {
  const auto in_place = [&board](int cell) {
    return board.home[static_cast<std::size_t>(cell)] == cell;
  };
  if (in_place(x) && in_place(y)) return true;
  switch (finish) {
    case kDirect:
      // Only when the last number is in its cell once the one before is.
      if (!router_.Tile(board, fixed, x, x, moves)) return false;
      fixed.set(static_cast<std::size_t>(x));
      if (!router_.Tile(board, fixed, y, y, moves)) return false;
      break;
    case kTurnInward:
    case kTurnAlong: {
      // Either the last number in the second-last cell and the second-last
      // number inside it, the blank in the last cell; or the second-last
      // number in the last cell and the last number inside that, the blank
      // in the second-last cell. Two moves turn the pair into place.
      const int near = finish == kTurnInward ? x : y;
      const int far = finish == kTurnInward ? y : x;
      if (park >= 0 && !router_.Tile(board, fixed, near, park, moves)) return false;
      if (!router_.Tile(board, fixed, far, near, moves)) return false;
      fixed.set(static_cast<std::size_t>(near));
      if (!router_.Tile(board, fixed, near, near + inward, moves)) return false;
      fixed.set(static_cast<std::size_t>(near + inward));
      if (!router_.Blank(board, fixed, far, moves)) return false;
      board.Slide(near, moves);
      board.Slide(near + inward, moves);
      break;
    }
  }
  assert(in_place(x) && in_place(y));
  return true;
}

void LineReduction::TryWay(const Way& way) {
  const int n = board_.n;
  CellSet fixed;
  for (int c = 0; c < n * n; ++c) {
    const int r = c / n;
    const int col = c % n;
    if (r < open_.top || r > open_.bottom || col < open_.left || col > open_.right)
      fixed.set(static_cast<std::size_t>(c));
  }
  // The line's cells in the order they are filled, and the step inwards.
  std::vector<int> line;
  int inward = 0;
  switch (way.side) {
    case kTopSide:
    case kBottomSide: {
      const int row = way.side == kTopSide ? open_.top : open_.bottom;
      for (int col = open_.left; col <= open_.right; ++col) line.push_back(row * n + col);
      inward = way.side == kTopSide ? n : -n;
      break;
    }
    case kLeftSide:
    case kRightSide: {
      const int col = way.side == kLeftSide ? open_.left : open_.right;
      for (int row = open_.top; row <= open_.bottom; ++row) line.push_back(row * n + col);
      inward = way.side == kLeftSide ? 1 : -1;
      break;
    }
  }
  if (way.order == kBackward) std::reverse(line.begin(), line.end());
  HomeBoard prefix = board_;
  prefix_moves_.clear();
  // A number can always be taken to an open cell next to the ones placed:
  // the open part is at least 3 x 4 besides the line.
  std::size_t first = 0;
  std::size_t last = line.size() - 1;
  while (last - first > 1) {
    std::size_t next = first;
    if (way.order == kBothEnds) {
      HomeBoard from_last = prefix;
      trial_moves_.clear();
      if (!router_.Tile(from_last, fixed, line[last], line[last], trial_moves_)) return;
      HomeBoard from_first = prefix;
      const std::size_t before = prefix_moves_.size();
      if (!router_.Tile(from_first, fixed, line[first], line[first], prefix_moves_)) return;
      if (trial_moves_.size() < prefix_moves_.size() - before) {
        prefix_moves_.resize(before);
        prefix_moves_.insert(prefix_moves_.end(), trial_moves_.begin(), trial_moves_.end());
        prefix = from_last;
        next = last--;
      } else {
        prefix = from_first;
        ++first;
      }
    } else {
      if (!router_.Tile(prefix, fixed, line[first], line[first], prefix_moves_)) return;
      ++first;
    }
    fixed.set(static_cast<std::size_t>(line[next]));
  }
  const int x = line[first];
  const int y = line[last];
  auto keep = [&](HomeBoard& trial) {
    if (last_line_) {
      // Each board once, with the fewest moves found for it.
      auto same = std::find_if(finals_.begin(), finals_.end(),
                               [&trial](const Final& f) { return f.board.home == trial.home; });
      if (same == finals_.end())
        finals_.push_back({trial, trial_moves_});
      else if (trial_moves_.size() < same->moves.size())
        same->moves = trial_moves_;
    }
    if (!have_best_ || trial_moves_.size() < best_moves_.size()) {
      have_best_ = true;
      best_way_ = way;
      best_board_ = trial;
      best_moves_.swap(trial_moves_);
    }
  };
  bool placed = false;
  for (Finish finish : {kDirect, kTurnInward, kTurnAlong}) {
    HomeBoard trial = prefix;
    trial_moves_ = prefix_moves_;
    if (FinishLine(finish, x, y, inward, -1, fixed, trial, trial_moves_)) {
      placed = true;
      keep(trial);
    }
  }
  if (placed) return;
  // Placing the first of the pair can wall the other in: in the last cell,
  // or beside the blank shut in the second-last. Take it out of the way
  // first, deeper in the open part.
  for (int depth : {2, 3}) {
    for (Finish finish : {kTurnInward, kTurnAlong}) {
      const int near = finish == kTurnInward ? x : y;
      const int park = near + depth * inward;
      if (!Inside(park)) continue;
      HomeBoard trial = prefix;
      trial_moves_ = prefix_moves_;
      if (FinishLine(finish, x, y, inward, park, fixed, trial, trial_moves_)) {
        placed = true;
        keep(trial);
      }
    }
    if (placed) return;
  }
  HomeBoard trial = prefix;
  trial_moves_ = prefix_moves_;
  if (router_.Pair(trial, fixed, x, y, trial_moves_)) keep(trial);
}

bool LineReduction::Inside(int cell) const {
  const int r = cell / board_.n;
  const int c = cell % board_.n;
  return cell >= 0 && cell < board_.n * board_.n && r >= open_.top && r <= open_.bottom &&
         c >= open_.left && c <= open_.right;
}

void LineReduction::Shrink(Side side) {
  switch (side) {
    case kTopSide:
      ++open_.top;
      break;
    case kBottomSide:
      --open_.bottom;
      break;
    case kLeftSide:
      ++open_.left;
      break;
    case kRightSide:
      --open_.right;
      break;
  }
  ++lines_;
}

bool LineReduction::Step(const PlanDeadline& deadline, std::vector<int16_t>& moves) {
  while (open_.top != last_.top || open_.bottom != last_.bottom || open_.left != last_.left ||
         open_.right != last_.right) {
    if (ways_.empty()) ListWays();
    while (next_way_ < ways_.size()) {
      TryWay(ways_[next_way_++]);
      if (deadline.Passed()) return false;
    }
    // The turning finishes always work, so some way has.
    assert(have_best_);
    if (last_line_) {
      std::stable_sort(finals_.begin(), finals_.end(), [](const Final& a, const Final& b) {
        return a.moves.size() < b.moves.size();
      });
      return true;
    }
    board_ = best_board_;
    moves.insert(moves.end(), best_moves_.begin(), best_moves_.end());
    Shrink(best_way_.side);
    ways_.clear();
  }
  return true;
}

void LineReduction::Commit(std::size_t final, std::vector<int16_t>& moves) {
  assert(last_line_ && final < finals_.size());
  board_ = finals_[final].board;
  moves.insert(moves.end(), finals_[final].moves.begin(), finals_[final].moves.end());
  // The last line's side is the one way the open part still differs.
  if (open_.top != last_.top)
    Shrink(kTopSide);
  else if (open_.bottom != last_.bottom)
    Shrink(kBottomSide);
  else if (open_.left != last_.left)
    Shrink(kLeftSide);
  else
    Shrink(kRightSide);
  ways_.clear();
  finals_.clear();
  last_line_ = false;
}

}  // namespace zq
