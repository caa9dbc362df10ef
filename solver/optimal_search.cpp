#include "solver/optimal_search.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>

#include "solver/slide_grid.h"

namespace zq {

namespace {

constexpr uint32_t Bit(int cell) { return 1u << cell; }

// The eight symmetries of the n x n square, as maps of (row, column).
int Symmetry(int n, int which, int cell) {
  const int m = n - 1;
  const int r = cell / n;
  const int c = cell % n;
  int r2 = r;
  int c2 = c;
  switch (which) {
    case 1:
      r2 = c, c2 = r;
      break;  // about the main diagonal
    case 2:
      r2 = m - c, c2 = m - r;
      break;  // about the other diagonal
    case 3:
      r2 = m - r, c2 = m - c;
      break;  // half a turn
    case 4:
      c2 = m - c;
      break;  // left to right
    case 5:
      r2 = m - r;
      break;  // top to bottom
    case 6:
      r2 = c, c2 = m - r;
      break;  // a quarter turn
    case 7:
      r2 = m - c, c2 = r;
      break;  // three quarters
    default:
      break;
  }
  return r2 * n + c2;
}

CellMap SymmetryMap(int n, int which) {
  CellMap map{};
  for (int c = 0; c < 16; ++c)
    map[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c < n * n ? Symmetry(n, which, c) : c);
  return map;
}

CellMap Inverse(const CellMap& map) {
  CellMap inverse{};
  for (int c = 0; c < 16; ++c) inverse[map[static_cast<std::size_t>(c)]] = static_cast<uint8_t>(c);
  return inverse;
}

uint32_t MapMask(const CellMap& map, uint32_t mask) {
  uint32_t out = 0;
  for (int c = 0; c < 16; ++c)
    if (mask & Bit(c)) out |= Bit(map[static_cast<std::size_t>(c)]);
  return out;
}

// Random keys for a number (by goal cell) in a cell, from splitmix64.
constexpr std::array<std::array<uint64_t, 16>, 16> kKeys = [] {
  std::array<std::array<uint64_t, 16>, 16> keys{};
  uint64_t x = 0x5A4E51554C4F2025ull;
  for (auto& row : keys)
    for (uint64_t& k : row) {
      uint64_t z = (x += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      k = z ^ (z >> 31);
    }
  return keys;
}();

constexpr std::size_t kMetBits = 16;
constexpr uint64_t kMetMask = (uint64_t{1} << kMetBits) - 1;
// Only boards with this many moves or more still allowed below them are
// looked up: below that the work saved is less than the look costs.
constexpr int kMetLeast = 2;

// Bound change from the residue after a move, given the bound before it
// modulo 3: the same residue is no change, one more is +1, one less is -1.
constexpr int kChange[3][3] = {{0, 1, -1}, {-1, 0, 1}, {1, -1, 0}};

constexpr int kUnbounded = 1 << 20;

}  // namespace

Partition PartitionFor(int n, int goal_blank) {
  Partition p;
  if (n == 3) {
    p.views.push_back({SymmetryMap(n, 0), {((1u << 9) - 1) & ~Bit(goal_blank)}});
    return p;
  }
  // Groups laid out for the goal's blank in cell 0 (a corner), 1 (an edge) or
  // 5 (a middle cell), and turned to where the blank is. Every group of six
  // is the same shape (a 2 x 3 block along an edge, one cell from a corner),
  // so they all share one table; with the blank in the middle a second
  // block of that shape does not fit, and the rest is split five and four.
  // A corner or middle blank lies on a diagonal, and the mirror about it
  // gives a second view; an edge blank has no mirror, and a second layout
  // is taken instead.
  struct Layout {
    int blank;
    std::vector<std::array<std::vector<int>, 3>> views;
  };
  static const Layout kLayouts[] = {
      {0, {{{{4, 5, 8, 9, 12, 13}, {6, 7, 10, 11, 14, 15}, {1, 2, 3}}}}},
      {1,
       {{{{4, 5, 8, 9, 12, 13}, {6, 7, 10, 11, 14, 15}, {0, 2, 3}}},
        {{{4, 5, 8, 9, 12, 13}, {2, 3, 6, 7, 10, 11}, {0, 14, 15}}}}},
      {5, {{{{9, 10, 11, 13, 14, 15}, {1, 2, 3, 6, 7}, {0, 4, 8, 12}}}}},
  };
  for (const Layout& layout : kLayouts) {
    for (int turn = 0; turn < 8; ++turn) {
      if (Symmetry(n, turn, layout.blank) != goal_blank) continue;
      for (const auto& groups : layout.views) {
        PartitionView view{SymmetryMap(n, 0), {}};
        for (const auto& cells : groups) {
          uint32_t mask = 0;
          for (int cell : cells) mask |= Bit(Symmetry(n, turn, cell));
          view.groups.push_back(mask);
        }
        p.views.push_back(view);
      }
      for (int mirror : {1, 2})
        if (Symmetry(n, mirror, goal_blank) == goal_blank)
          p.views.push_back({SymmetryMap(n, mirror), p.views[0].groups});
      return p;
    }
  }
  return p;
}

namespace {
// The turn or mirror that takes a group to the one its table is kept for:
// the least mask among its turns and mirrors.
int TableTurn(int n, uint32_t mask) {
  int turn = 0;
  for (int t = 1; t < 8; ++t)
    if (MapMask(SymmetryMap(n, t), mask) < MapMask(SymmetryMap(n, turn), mask)) turn = t;
  return turn;
}
}  // namespace

std::vector<uint32_t> TablesFor(int n, int goal_blank) {
  std::vector<uint32_t> tables;
  for (const PartitionView& view : PartitionFor(n, goal_blank).views) {
    for (uint32_t mask : view.groups) {
      const uint32_t kept = MapMask(SymmetryMap(n, TableTurn(n, mask)), mask);
      if (std::find(tables.begin(), tables.end(), kept) == tables.end()) tables.push_back(kept);
    }
  }
  // The small tables first: a plan that waits for them waits least.
  std::stable_sort(tables.begin(), tables.end(),
                   [](uint32_t a, uint32_t b) { return std::popcount(a) < std::popcount(b); });
  return tables;
}

OptimalSearch::OptimalSearch(int n, std::span<const uint8_t> home, int blank, PatternCache& cache)
    : n_(n), blank_(blank), goal_blank_(home[static_cast<std::size_t>(blank)]) {
  assert(n == 3 || n == 4);
  const int cells = n * n;
  tile_at_.fill(kNone);
  cell_of_.fill(kNone);
  for (int c = 0; c < cells; ++c) {
    if (c == blank) continue;
    tile_at_[static_cast<std::size_t>(c)] = home[static_cast<std::size_t>(c)];
    cell_of_[home[static_cast<std::size_t>(c)]] = static_cast<uint8_t>(c);
  }
  for (int a = 0; a < cells; ++a)
    for (int b = 0; b < cells; ++b)
      apart_[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] =
          static_cast<uint8_t>(std::abs(a / n - b / n) + std::abs(a % n - b % n));
  for (int c = 0; c < cells; ++c)
    for (int d = 1; d <= 4; ++d)
      blank_to_[static_cast<std::size_t>(c)][static_cast<std::size_t>(d)] =
          static_cast<int8_t>(slide::BlankAfter(n, c, d));

  const Partition partition = PartitionFor(n, goal_blank_);
  views_ = static_cast<int>(partition.views.size());
  assert(views_ <= kMaxViews);
  for (auto& of : group_of_) of.fill(kNone);
  for (int v = 0; v < views_; ++v) {
    const auto vv = static_cast<std::size_t>(v);
    const PartitionView& view = partition.views[vv];
    assert(view.groups.size() <= static_cast<std::size_t>(kMaxGroups));
    for (uint32_t mask : view.groups) {
      // The table is kept for the group's least mask among its turns and
      // mirrors; `to_table` takes the group there.
      const CellMap to_table = SymmetryMap(n, TableTurn(n, mask));
      const CellMap from_table = Inverse(to_table);
      Group& g = groups_[vv][static_cast<std::size_t>(group_count_[vv])];
      g.db = cache.Get(n, MapMask(to_table, mask));
      g.tiles = g.db->tiles();
      for (int c = 0; c < 16; ++c)
        g.map[static_cast<std::size_t>(c)] = to_table[view.map[static_cast<std::size_t>(c)]];
      for (int j = 0; j < g.tiles; ++j) {
        // Seen through the view, the number with goal cell map(label) stands
        // for `label`, at the map of its cell.
        const uint8_t label = from_table[g.db->goal_cell(j)];
        g.read[static_cast<std::size_t>(j)] = view.map[label];
        group_of_[vv][view.map[label]] = static_cast<uint8_t>(group_count_[vv]);
      }
      ++group_count_[vv];
    }
  }
}

uint32_t OptimalSearch::Placement(int v, int g, uint8_t* cells, int& blank) const {
  const Group& group = groups_[static_cast<std::size_t>(v)][static_cast<std::size_t>(g)];
  const CellMap& read = group.read;
  const CellMap& map = group.map;
  uint32_t occupied = 0;
  for (int j = 0; j < group.tiles; ++j) {
    cells[j] = map[cell_of_[read[static_cast<std::size_t>(j)]]];
    occupied |= 1u << cells[j];
  }
  blank = map[static_cast<std::size_t>(blank_)];
  return occupied;
}

int OptimalSearch::Bound(const Bounds& b) const {
  int best = b.sum[0];
  for (int v = 1; v < views_; ++v) best = std::max<int>(best, b.sum[static_cast<std::size_t>(v)]);
  return best;
}

void OptimalSearch::ListChildren(int depth) {
  const auto d = static_cast<std::size_t>(depth);
  int count = 0;
  const int back = depth > 0 ? OppositeDirection(path_[d - 1]) : 0;
  for (int direction = 1; direction <= 4; ++direction) {
    const int to = blank_to_[static_cast<std::size_t>(blank_)][static_cast<std::size_t>(direction)];
    if (to < 0 || direction == back) continue;
    Child& child = children_[d][static_cast<std::size_t>(count++)];
    child.to = static_cast<int8_t>(to);
    child.direction = static_cast<uint8_t>(direction);
    child.label = tile_at_[static_cast<std::size_t>(to)];
    const int from = blank_;
    Slide(to);
    for (int v = 0; v < views_; ++v) {
      const int g = group_of_[static_cast<std::size_t>(v)][child.label];
      std::array<uint8_t, 16> cells{};
      int blank = 0;
      const uint32_t occupied = Placement(v, g, cells.data(), blank);
      const PatternDatabase& db =
          *groups_[static_cast<std::size_t>(v)][static_cast<std::size_t>(g)].db;
      const uint32_t entry = db.Entry(db.Rank(cells.data()), db.Region(occupied, blank));
      db.Prefetch(entry);
      child.entry[static_cast<std::size_t>(v)] = entry;
    }
    Slide(from);
  }
  // Moves that take their number nearer its goal first: the last iteration
  // ends at the first plan it finds, and that is most of the work.
  auto nearer = [this](const Child& c) {
    const auto& from_goal = apart_[c.label];
    return from_goal[static_cast<std::size_t>(blank_)] < from_goal[static_cast<std::size_t>(c.to)];
  };
  // In place and in order (a stable partition of three, without the buffer
  // the library's would ask for).
  std::array<Child, 4> sorted;
  int placed = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < count; ++i)
      if (nearer(children_[d][static_cast<std::size_t>(i)]) == (pass == 0))
        sorted[static_cast<std::size_t>(placed++)] = children_[d][static_cast<std::size_t>(i)];
  std::copy(sorted.begin(), sorted.begin() + count, children_[d].begin());
  child_count_[d] = static_cast<uint8_t>(count);
  next_child_[d] = 0;
  listed_[d] = true;
}

void OptimalSearch::Update(const Bounds& before, const Child& child, Bounds& after) const {
  after = before;
  for (int v = 0; v < views_; ++v) {
    const auto vv = static_cast<std::size_t>(v);
    const int g = group_of_[vv][child.label];
    const PatternDatabase& db = *groups_[vv][static_cast<std::size_t>(g)].db;
    const int h = before.part[vv][static_cast<std::size_t>(g)];
    const int change = kChange[h % 3][db.ResidueAt(child.entry[vv])];
    after.part[vv][static_cast<std::size_t>(g)] = static_cast<uint8_t>(h + change);
    after.sum[vv] = static_cast<uint8_t>(before.sum[vv] + change);
  }
}

void OptimalSearch::Slide(int to) {
  const uint8_t label = tile_at_[static_cast<std::size_t>(to)];
  tile_at_[static_cast<std::size_t>(blank_)] = label;
  cell_of_[label] = static_cast<uint8_t>(blank_);
  tile_at_[static_cast<std::size_t>(to)] = kNone;
  blank_ = to;
}

void OptimalSearch::Start() {
  Bounds& b = bounds_[0];
  for (int v = 0; v < views_; ++v) {
    for (int g = 0; g < group_count_[static_cast<std::size_t>(v)]; ++g) {
      std::array<uint8_t, 16> cells{};
      int blank = 0;
      Placement(v, g, cells.data(), blank);
      const auto h = static_cast<uint8_t>(
          groups_[static_cast<std::size_t>(v)][static_cast<std::size_t>(g)].db->Distance(
              cells.data(), blank));
      b.part[static_cast<std::size_t>(v)][static_cast<std::size_t>(g)] = h;
      b.sum[static_cast<std::size_t>(v)] =
          static_cast<uint8_t>(b.sum[static_cast<std::size_t>(v)] + h);
    }
  }
  root_bound_ = Bound(b);
  bound_ = root_bound_;
  key_ = 0;
  for (int c = 0; c < n_ * n_; ++c)
    if (tile_at_[static_cast<std::size_t>(c)] != kNone)
      key_ ^= kKeys[tile_at_[static_cast<std::size_t>(c)]][static_cast<std::size_t>(c)];
  keys_[0] = key_;
  iteration_ = 1;
  next_bound_ = kUnbounded;
  depth_ = 0;
  listed_[0] = false;
  phase_ = root_bound_ == 0 ? Phase::kDone : Phase::kSearching;
}

bool OptimalSearch::Prepare(const PlanDeadline& deadline) {
  if (phase_ == Phase::kBuilding) {
    for (int v = 0; v < views_; ++v)
      for (int g = 0; g < group_count_[static_cast<std::size_t>(v)]; ++g)
        if (!groups_[static_cast<std::size_t>(v)][static_cast<std::size_t>(g)].db->Build(deadline))
          return false;
    Start();
  }
  return true;
}

bool OptimalSearch::Step(const PlanDeadline& deadline) {
  if (!Prepare(deadline)) return false;
  if (phase_ == Phase::kSearching && n_ == 4 && met_.empty())
    met_.assign(std::size_t{1} << kMetBits, 0);
  for (uint32_t tick = 1; phase_ == Phase::kSearching; ++tick) {
    if (tick % 4096 == 0 && deadline.Passed()) return false;
    if (out_of_nodes()) return false;
    const int d = depth_;
    const auto dd = static_cast<std::size_t>(d);
    if (!listed_[dd]) ListChildren(d);
    if (next_child_[dd] == child_count_[dd]) {
      if (d == 0) {
        // One iteration found nothing within the bound: the next one allows
        // the least f that went beyond it.
        assert(next_bound_ < kUnbounded);
        bound_ = next_bound_;
        next_bound_ = kUnbounded;
        next_child_[0] = 0;
        if (++iteration_ == 0) {
          std::fill(met_.begin(), met_.end(), 0);
          iteration_ = 1;
        }
        continue;
      }
      Slide(blank_to_[static_cast<std::size_t>(blank_)]
                     [static_cast<std::size_t>(OppositeDirection(path_[dd - 1]))]);
      depth_ = d - 1;
      continue;
    }
    const Child& child = children_[dd][next_child_[dd]++];
    if (d + 1 >= kMaxDepth) continue;
    ++nodes_;
    Bounds& after = bounds_[dd + 1];
    Update(bounds_[dd], child, after);
    const int h = Bound(after);
    const int f = d + 1 + h;
    if (f > bound_) {
      next_bound_ = std::min(next_bound_, f);
      continue;
    }
    const uint64_t key = keys_[dd] ^ kKeys[child.label][static_cast<std::size_t>(child.to)] ^
                         kKeys[child.label][static_cast<std::size_t>(blank_)];
    if (!met_.empty() && bound_ - (d + 1) >= kMetLeast) {
      uint64_t& met = met_[key & kMetMask];
      const uint64_t mine = (key & ~uint64_t{0xFFFF}) | uint64_t{iteration_} << 8;
      if ((met & ~uint64_t{0xFF}) == mine && static_cast<int>(met & 0xFF) <= d + 1) {
        continue;
      }
      met = mine | static_cast<uint64_t>(d + 1);
    }
    keys_[dd + 1] = key;
    Slide(child.to);
    path_[dd] = child.direction;
    if (h == 0) {
      moves_.assign(path_.begin(), path_.begin() + d + 1);
      phase_ = Phase::kDone;
      std::vector<uint64_t>().swap(met_);  // its memory back (= {} would keep it)
      break;
    }
    depth_ = d + 1;
    listed_[dd + 1] = false;
  }
  return true;
}

}  // namespace zq
