// The fewest moves on a 3 x 3 or 4 x 4 board, for any goal formation:
// iterative-deepening A* over additive pattern databases.
//
// On 3 x 3 one database holds all eight numbers: it is the exact distance of
// every board, and the search walks straight down it. On 4 x 4 the fifteen
// numbers are split into groups of 6, 6 and 3 (6, 5 and 4 with the goal's
// blank in one of the four middle cells). Where a mirror of the board keeps
// the goal's blank in place, the mirrored board needs as many moves as the
// board itself, so the same databases also bound the mirrored board, and the
// larger bound is used. A database does not depend on the goal's blank, so
// groups of one shape, turned or mirrored, share a table: every group of six
// is one table of 5.8 MB.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "solver/pattern_database.h"
#include "solver/plan_deadline.h"

namespace zq {

using CellMap = std::array<uint8_t, 16>;

// One way of bounding a board: a map of the board onto itself (cell ->
// cell, its own inverse, the goal's blank kept in place; the identity, or a
// mirror) and disjoint groups of goal cells whose tables add up.
struct PartitionView {
  CellMap map{};
  std::vector<uint32_t> groups;
};
// The search takes the largest of the views' bounds.
struct Partition {
  std::vector<PartitionView> views;
};

// The groups for an n x n board whose goal has the blank in `goal_blank`.
Partition PartitionFor(int n, int goal_blank);
// The tables (PatternCache's groups) a search toward such a goal reads, the
// smallest first.
std::vector<uint32_t> TablesFor(int n, int goal_blank);

class OptimalSearch {
 public:
  // home[c] is the goal cell (0-based) of what cell c holds; `blank` is the
  // blank's cell, so home[blank] is the goal's blank cell. The board must be
  // solvable. The databases come from `cache` and are built by Step when
  // missing.
  OptimalSearch(int n, std::span<const uint8_t> home, int blank, PatternCache& cache);

  // Builds what tables are missing and works out the bound on the whole
  // plan, until the deadline; true once root_bound() is known.
  bool Prepare(const PlanDeadline& deadline);
  // Works until the deadline or the plan is complete; true once it is.
  bool Step(const PlanDeadline& deadline);
  // Stops Step once this many nodes have been searched in all (0: no limit);
  // raising it later lets the search go on from where it stopped.
  void set_node_limit(int64_t limit) { node_limit_ = limit; }
  bool out_of_nodes() const { return node_limit_ > 0 && nodes_ >= node_limit_; }
  // Gives back the table of boards met (half a megabyte) while the search
  // waits; it is made again, empty, if the search goes on.
  void ReleaseMemory() { std::vector<uint64_t>().swap(met_); }
  bool done() const { return phase_ == Phase::kDone; }

  // The plan, once done: directions 1 Up, 2 Right, 3 Down, 4 Left.
  const std::vector<int16_t>& moves() const { return moves_; }
  int64_t nodes() const { return nodes_; }
  // The least number of moves the plan can have, once prepared.
  int root_bound() const { return root_bound_; }

 private:
  static constexpr int kMaxDepth = 96;
  static constexpr int kMaxViews = 2;
  static constexpr int kMaxGroups = 3;
  static constexpr uint8_t kNone = 0xFF;
  enum class Phase { kBuilding, kSearching, kDone };

  struct Group {
    std::shared_ptr<PatternDatabase> db;
    int tiles = 0;
    // The numbers whose cells make the table's placement, in the table's
    // order, and the map that takes their cells into its frame (through the
    // view's mirror, and turned to the table's own group).
    CellMap read{};
    CellMap map{};
  };
  // The bound's parts at one depth, per view and group, and their sums.
  struct Bounds {
    std::array<std::array<uint8_t, kMaxGroups>, kMaxViews> part{};
    std::array<uint8_t, kMaxViews> sum{};
  };
  // A move from a node, with the table entries it leads to per view. They
  // are worked out, and asked of memory, for all of a node's moves at once.
  struct Child {
    int8_t to = 0;  // the blank's new cell
    uint8_t direction = 0;
    uint8_t label = 0;
    std::array<uint32_t, kMaxViews> entry{};
  };

  void Start();
  // Group g's placement as view v sees it, in its table's frame: the
  // numbers' cells, the blank's cell, and the filled cells as a bit set.
  uint32_t Placement(int v, int g, uint8_t* cells, int& blank) const;
  void ListChildren(int depth);
  // The bound after the child's move, from the one before.
  void Update(const Bounds& before, const Child& child, Bounds& after) const;
  int Bound(const Bounds& b) const;
  void Slide(int to);  // the blank goes to neighbouring cell `to`

  int n_;
  Phase phase_ = Phase::kBuilding;
  CellMap tile_at_{};  // label (goal cell) per cell, kNone for the blank
  CellMap cell_of_{};  // cell per label
  int blank_;
  int goal_blank_;
  int views_ = 1;
  std::array<std::array<Group, kMaxGroups>, kMaxViews> groups_{};
  std::array<int, kMaxViews> group_count_{};
  // Per view, label -> the group in which its move is seen.
  std::array<CellMap, kMaxViews> group_of_{};
  std::array<std::array<int8_t, 5>, 16> blank_to_{};
  std::array<CellMap, 16> apart_{};  // rows plus columns between two cells

  // The depth-first search's place.
  int bound_ = 0;
  int next_bound_ = 0;
  int depth_ = 0;
  std::array<std::array<Child, 4>, kMaxDepth + 1> children_{};
  std::array<uint8_t, kMaxDepth + 1> child_count_{};
  std::array<uint8_t, kMaxDepth + 1> next_child_{};
  std::array<bool, kMaxDepth + 1> listed_{};
  std::array<uint8_t, kMaxDepth + 1> path_{};
  std::array<Bounds, kMaxDepth + 1> bounds_{};
  int root_bound_ = 0;
  int64_t nodes_ = 0;
  int64_t node_limit_ = 0;
  std::vector<int16_t> moves_;

  // Boards already met in this iteration, with the fewest moves they were met
  // at: a board met again no sooner has nothing new below it. The board's
  // key is a Zobrist hash, kept move by move. Entries: the key's top 48
  // bits, the iteration, the moves.
  uint64_t key_ = 0;
  std::array<uint64_t, kMaxDepth + 1> keys_{};
  std::vector<uint64_t> met_;
  uint8_t iteration_ = 0;
};

}  // namespace zq
