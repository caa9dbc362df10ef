#include "solver/cycle_detector.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace zq {

namespace {

constexpr std::size_t kFirstSlots = 1024;
constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;

uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

// The cells four at a time: a multiply and a rotate per word.
uint64_t HashCells(std::span<const int16_t> cells, uint64_t h) {
  std::size_t i = 0;
  for (; i + 4 <= cells.size(); i += 4) {
    uint64_t word = 0;
    std::memcpy(&word, &cells[i], sizeof(word));
    h = (h ^ word) * kMul;
    h = (h << 29) | (h >> 35);
  }
  for (; i < cells.size(); ++i) {
    h = (h ^ static_cast<uint16_t>(cells[i])) * kMul;
    h = (h << 29) | (h >> 35);
  }
  return h;
}

}  // namespace

void CycleDetector::Reset(int cell_count) {
  cell_count_ = cell_count;
  found_ = false;
  steps_ = 0;
  period_ = 0;
  keys_.assign(kFirstSlots, 0);
  at_.assign(kFirstSlots, 0);
  count_ = 0;
  window_ = 1;
  since_save_ = -1;
  saved_cells_.clear();
}

uint64_t CycleDetector::Hash(const BranchView& one, const BranchView& two) {
  uint64_t h = HashCells(one.cells, 0x243F6A8885A308D3ull);
  h = HashCells(two.cells, h);
  const auto small = static_cast<uint64_t>(static_cast<uint16_t>(one.blank)) |
                     static_cast<uint64_t>(static_cast<uint16_t>(two.blank)) << 16 |
                     static_cast<uint64_t>(static_cast<uint16_t>(one.forbidden)) << 32 |
                     static_cast<uint64_t>(static_cast<uint16_t>(two.forbidden)) << 48;
  h = Mix(h ^ Mix(small));
  return h == 0 ? 1 : h;
}

void CycleDetector::Grow() {
  std::vector<uint64_t> keys(keys_.size() * 2, 0);
  std::vector<uint32_t> at(keys.size(), 0);
  const std::size_t mask = keys.size() - 1;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == 0) continue;
    std::size_t slot = keys_[i] & mask;
    while (keys[slot] != 0) slot = (slot + 1) & mask;
    keys[slot] = keys_[i];
    at[slot] = at_[i];
  }
  keys_.swap(keys);
  at_.swap(at);
}

int64_t CycleDetector::FindOrAdd(uint64_t key, int64_t step) {
  const std::size_t mask = keys_.size() - 1;
  std::size_t slot = key & mask;
  while (keys_[slot] != 0) {
    if (keys_[slot] == key) return at_[slot];
    slot = (slot + 1) & mask;
  }
  if (count_ >= limit_) return -1;
  keys_[slot] = key;
  at_[slot] = static_cast<uint32_t>(step);
  ++count_;
  // At most half full, so that a probe stays short.
  if (2 * count_ > keys_.size()) Grow();
  return -1;
}

bool CycleDetector::Same(const BranchView& one, const BranchView& two) const {
  // The blanks and directions first: cheap, and they differ on most steps.
  if (one.blank != saved_blank_1_ || two.blank != saved_blank_2_ ||
      one.forbidden != saved_forbidden_1_ || two.forbidden != saved_forbidden_2_)
    return false;
  const auto half = saved_cells_.begin() + cell_count_;
  return std::equal(one.cells.begin(), one.cells.end(), saved_cells_.begin(), half) &&
         std::equal(two.cells.begin(), two.cells.end(), half, saved_cells_.end());
}

void CycleDetector::Save(const BranchView& one, const BranchView& two) {
  saved_cells_.resize(static_cast<std::size_t>(2 * cell_count_));
  std::copy(one.cells.begin(), one.cells.end(), saved_cells_.begin());
  std::copy(two.cells.begin(), two.cells.end(), saved_cells_.begin() + cell_count_);
  saved_blank_1_ = one.blank;
  saved_blank_2_ = two.blank;
  saved_forbidden_1_ = one.forbidden;
  saved_forbidden_2_ = two.forbidden;
}

bool CycleDetector::Observe(const BranchView& one, const BranchView& two) {
  assert(static_cast<int>(one.cells.size()) == cell_count_ &&
         static_cast<int>(two.cells.size()) == cell_count_);
  if (found_) return true;
  const int64_t step = steps_++;
  const int64_t before = FindOrAdd(Hash(one, two), step);
  if (before >= 0) {
    found_ = true;
    period_ = step - before;
    return true;
  }
  if (count_ < limit_) return false;
  // The table is full: Brent's method from here on.
  if (since_save_ >= 0) {
    ++since_save_;
    if (Same(one, two)) {
      found_ = true;
      period_ = since_save_;
      return true;
    }
  }
  if (since_save_ < 0 || since_save_ == window_) {
    Save(one, two);
    if (since_save_ >= 0) window_ *= 2;
    since_save_ = 0;
  }
  return false;
}

}  // namespace zq
