// Pattern databases for the fewest-moves search on the 3 x 3 and 4 x 4
// boards.
//
// A database belongs to one group of numbers, named by their goal cells. It
// knows, for every placement of the group's numbers and every region of
// empty cells the blank may be in, the fewest moves of those numbers that
// bring them all home: the other numbers count as empty cells, and the blank
// travels through them for free, but a number can only move into the
// region the blank is in. (Tracking the region matters: the group's numbers
// often wall off a corner, and leaving it out makes the bound weaker by about
// one move per group of six, which costs the search ten times the work.)
// Groups with no number in common add up to a lower bound on the moves left;
// a group holding every number is the exact distance.
//
// An entry keeps only the distance modulo 3, in two bits: one move changes a
// group's distance by at most one, so a search that knows the distance before
// a move reads the one after it from the residue.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "solver/plan_deadline.h"

namespace zq {

class PatternDatabase {
 public:
  static constexpr int kUnreached = 3;
  // Regions of empty cells told apart, largest first; smaller ones beyond
  // the last are taken as one.
  static constexpr int kMaxRegions = 4;

  // n is 3 or 4; bit c of `group` is set for each goal cell c (0-based, row
  // by row) whose number belongs to the group. The table is allocated and
  // filled by Build.
  PatternDatabase(int n, uint32_t group);

  // Breadth-first search from the group at home, in slices: true once done.
  bool Build(const PlanDeadline& deadline);
  bool built() const { return built_; }

  int n() const { return n_; }
  uint32_t group() const { return group_; }
  int tiles() const { return tiles_; }
  // The goal cell of the group's i-th number: placements list the numbers'
  // cells in this order.
  uint8_t goal_cell(int i) const { return goal_cells_[static_cast<std::size_t>(i)]; }

  uint32_t Rank(const uint8_t* cells) const;
  // How a placement's rank changes when its number i moves from cell
  // `from` to the empty cell `to`: that number's digit changes, and those of
  // the later numbers lying between the two cells. `number_in` gives the
  // number in each cell (-1 when empty), `occupied` the filled cells.
  int64_t RankChange(const int8_t* number_in, uint32_t occupied, int i, int from, int to) const {
    const auto weight = static_cast<int64_t>(weight_[static_cast<std::size_t>(i)]);
    const int sign = to > from ? 1 : -1;
    int64_t change = weight * (to - from);
    const int low = to > from ? from : to;
    const int high = to > from ? to : from;
    for (uint32_t between = occupied & ((1u << high) - (2u << low)); between != 0;
         between &= between - 1) {
      const int k = number_in[__builtin_ctz(between)];
      change += k < i ? -sign * weight
                      : sign * static_cast<int64_t>(weight_[static_cast<std::size_t>(k)]);
    }
    return change;
  }
  // The region of empty cell `blank` when the group's numbers fill the cells
  // of `occupied`.
  int Region(uint32_t occupied, int blank) const {
    return static_cast<int>((regions_[occupied] >> (2 * blank)) & 3) & region_cap_;
  }
  // The distance modulo 3, or kUnreached.
  int Residue(uint32_t rank, int region) const { return ResidueAt(Entry(rank, region)); }
  // The same in two halves, so that a search can ask memory for the entry
  // early (Prefetch) and read it when it needs it.
  uint32_t Entry(uint32_t rank, int region) const {
    return (rank << region_shift_) + static_cast<uint32_t>(region);
  }
  void Prefetch(uint32_t entry) const { __builtin_prefetch(&table_[entry >> 2]); }
  int ResidueAt(uint32_t entry) const { return (table_[entry >> 2] >> ((entry & 3) * 2)) & 3; }
  // The exact distance of a placement with the blank in cell `blank`,
  // walking down the residues to home.
  int Distance(const uint8_t* cells, int blank) const;

  // Memory held: the table once allocated, and the build's layers.
  std::size_t bytes() const { return table_.size() + (frontier_.size() + next_.size()) * 8; }
  // The table's size once built.
  std::size_t table_bytes() const { return ((std::size_t{entries_} << region_shift_) + 3) / 4; }
  uint32_t entries() const { return entries_; }

 private:
  void Start();
  void Unrank(uint32_t rank, uint8_t* cells) const;
  void Expand(uint32_t rank);
  void Set(uint32_t entry, int residue) {
    table_[entry >> 2] =
        static_cast<uint8_t>(table_[entry >> 2] ^ ((kUnreached ^ residue) << ((entry & 3) * 2)));
  }

  int n_;
  int cells_;
  uint32_t group_;
  int tiles_ = 0;
  std::array<uint8_t, 16> goal_cells_{};
  std::array<std::array<uint8_t, 4>, 16> neighbours_{};
  std::array<uint32_t, 16> weight_{};
  std::array<uint64_t, 16> reciprocal_{};  // 2^40 / weight, rounded up
  uint32_t entries_ = 1;                   // placements
  // One region when only one cell is empty (the whole 3 x 3 board), else
  // kMaxRegions per placement.
  int regions_per_entry_ = kMaxRegions;
  int region_shift_ = 2;  // log2 of regions_per_entry_
  int region_cap_ = kMaxRegions - 1;
  // Per set of filled cells, the region of each empty cell, two bits a cell.
  const std::vector<uint32_t>& regions_;
  std::vector<uint8_t> table_;
  // The build's place: the layer being expanded and the word of it reached.
  bool built_ = false;
  int layer_ = 0;
  std::size_t word_ = 0;
  uint64_t added_ = 0;
  std::vector<uint64_t> frontier_;  // placements with a region in this layer
  std::vector<uint64_t> next_;
};

// A table a cache holds or is to build: the board size and the group.
struct TableKey {
  int n = 0;
  uint32_t group = 0;
  bool operator==(const TableKey&) const = default;
};

// The databases built so far, kept for the next plans. It holds at most
// `byte_limit` bytes of them, dropping the least recently asked for; a
// database still held by a plan stays alive until that plan ends. One cache
// per game (or per thread): its plans are not shared between threads. Only
// the tables it builds ahead are made on a thread of their own.
class PatternCache {
 public:
  static constexpr std::size_t kDefaultLimit = std::size_t{8} << 20;

  // With `ahead`, BuildAhead builds: on a thread of its own where the
  // program has threads, otherwise in the slices of WorkAhead.
  explicit PatternCache(std::size_t byte_limit = kDefaultLimit, bool ahead = false);
  ~PatternCache();
  PatternCache(const PatternCache&) = delete;
  PatternCache& operator=(const PatternCache&) = delete;

  std::shared_ptr<PatternDatabase> Get(int n, uint32_t group);
  // True when the table is held and built (a table built ahead counts once
  // it is done).
  bool Ready(int n, uint32_t group);
  // The tables' sizes once built, of all the databases kept (those built
  // ahead counted once done).
  std::size_t bytes();
  std::size_t count() const { return entries_.size(); }

  // Tables a later plan will want, built from now on in the background,
  // the first first; those held or already asked for are skipped. Nothing
  // without `ahead`.
  void BuildAhead(const std::vector<TableKey>& wanted);
  // Without threads: builds what is asked ahead until the deadline. True
  // while there is such work left for the caller (never with a thread).
  bool WorkAhead(const PlanDeadline& deadline);
  bool HasWorkAhead() const { return !threaded_ && !ahead_.empty(); }
  bool builds_ahead() const { return build_ahead_; }
  // With a thread: true while it builds (the tables not handed over yet).
  bool Building() const;

 private:
  struct Entry {
    std::shared_ptr<PatternDatabase> db;
    uint64_t last_use = 0;
  };
  struct Worker;
  // Takes in what the thread has finished.
  void Adopt();
  void Keep(const std::shared_ptr<PatternDatabase>& db);
  std::size_t Held() const;
  Entry* Find(int n, uint32_t group);

  std::size_t limit_;
  bool build_ahead_ = false;
  bool threaded_ = false;
  uint64_t uses_ = 0;
  std::vector<Entry> entries_;
  std::vector<TableKey> ahead_;  // without a thread: still to build
  std::unique_ptr<Worker> worker_;
};

}  // namespace zq
