// Notices when the two-branch search of computer play has come back to a
// state it was in before. The search's next step depends only on both branch
// boards and both forbidden directions, so once that state repeats the search
// goes round the same steps for ever and never reaches the goal. Commits do
// not matter: they only show moves; they are part of the steps that repeat.
//
// Every state is remembered by a 64-bit hash of all of it, with the step it
// came at, so the repeat is seen at the very step the state first comes back
// (equal states always hash alike; two different states would have to agree
// in all 64 bits to be taken for one, about one chance in 10^8 over the
// longest searches). Memory is bounded: after kRememberedStates states no
// more are added (2^17 states in 2^18 slots of 12 bytes: 3 MiB at most),
// and from there Brent's method runs on the whole state beside the lookups,
// with one saved copy: a cycle made only of states met after the bound is
// then seen within three times the steps it took to come round.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zq {

// One branch as the detector sees it: its cells (the tile in each cell, all
// N*N of them), its blank's cell and its forbidden direction.
struct BranchView {
  std::span<const int16_t> cells;
  int16_t blank = 0;
  int16_t forbidden = 0;
};

class CycleDetector {
 public:
  static constexpr std::size_t kRememberedStates = std::size_t{1} << 17;

  // `remembered`: the bound on the states kept (tests make it small).
  explicit CycleDetector(std::size_t remembered = kRememberedStates) : limit_(remembered) {}

  // Starts again, for a search on boards of `cell_count` cells.
  void Reset(int cell_count);

  // Called with the state at the top of every step. True when the state is
  // one the search was in before; from then on every call returns true.
  bool Observe(const BranchView& one, const BranchView& two);

  bool found() const { return found_; }
  // Steps in one round of the cycle, once found.
  int64_t period() const { return found_ ? period_ : 0; }
  int64_t steps() const { return steps_; }
  // States remembered, and the memory they take.
  std::size_t remembered() const { return count_; }
  std::size_t bytes() const {
    return keys_.capacity() * sizeof(uint64_t) + at_.capacity() * sizeof(uint32_t) +
           saved_cells_.capacity() * sizeof(int16_t);
  }

 private:
  static uint64_t Hash(const BranchView& one, const BranchView& two);
  // The step the state with this hash came at, or -1; remembers it at
  // `step` when it is new and there is room.
  int64_t FindOrAdd(uint64_t key, int64_t step);
  void Grow();
  bool Same(const BranchView& one, const BranchView& two) const;
  void Save(const BranchView& one, const BranchView& two);

  std::size_t limit_;
  int cell_count_ = 0;
  bool found_ = false;
  int64_t steps_ = 0;
  int64_t period_ = 0;
  // Open addressing; key 0 marks an empty slot (a hash of 0 is made 1).
  std::vector<uint64_t> keys_;
  std::vector<uint32_t> at_;
  std::size_t count_ = 0;
  // Brent's method, once the table is full.
  int64_t window_ = 1;
  int64_t since_save_ = -1;  // -1: nothing saved yet
  std::vector<int16_t> saved_cells_;
  int16_t saved_blank_1_ = 0;
  int16_t saved_blank_2_ = 0;
  int16_t saved_forbidden_1_ = 0;
  int16_t saved_forbidden_2_ = 0;
};

}  // namespace zq
