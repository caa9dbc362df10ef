#include "solver/pattern_database.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <chrono>
#include <mutex>
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#include <thread>
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace zq {

namespace {

// The cells next to `cell` on an n x n board, 0xFF where there is none.
std::array<uint8_t, 4> Neighbours(int n, int cell) {
  std::array<uint8_t, 4> out{0xFF, 0xFF, 0xFF, 0xFF};
  if (cell >= n) out[0] = static_cast<uint8_t>(cell - n);
  if (cell % n != n - 1) out[1] = static_cast<uint8_t>(cell + 1);
  if (cell + n < n * n) out[2] = static_cast<uint8_t>(cell + n);
  if (cell % n != 0) out[3] = static_cast<uint8_t>(cell - 1);
  return out;
}

// For every set of filled cells of an n x n board, the region of each empty
// cell: the empty cells split into regions of cells joined side by side,
// numbered largest first (the smaller top-left cell first among equals), the
// fourth and later ones sharing the last number. Two bits a cell.
std::vector<uint32_t> RegionTable(int n) {
  const int cells = n * n;
  const uint32_t all = (1u << cells) - 1;
  uint32_t first_column = 0;
  uint32_t last_column = 0;
  for (int r = 0; r < n; ++r) {
    first_column |= 1u << (r * n);
    last_column |= 1u << (r * n + n - 1);
  }
  std::vector<uint32_t> table(std::size_t{1} << cells, 0);
  for (uint32_t filled = 0; filled <= all; ++filled) {
    const uint32_t empty = all & ~filled;
    std::array<uint32_t, 16> regions{};
    int count = 0;
    for (uint32_t left = empty; left != 0;) {
      uint32_t region = left & (~left + 1);
      for (uint32_t before = 0; before != region;) {
        before = region;
        region |= ((region << 1) & ~first_column) | ((region >> 1) & ~last_column) | (region << n) |
                  (region >> n);
        region &= empty;
      }
      regions[static_cast<std::size_t>(count++)] = region;
      left &= ~region;
    }
    // Regions are found in order of their top-left cells; sorting by size,
    // by insertion, keeps that order among equals.
    for (int i = 1; i < count; ++i)
      for (int j = i; j > 0 && std::popcount(regions[static_cast<std::size_t>(j)]) >
                                   std::popcount(regions[static_cast<std::size_t>(j - 1)]);
           --j)
        std::swap(regions[static_cast<std::size_t>(j)], regions[static_cast<std::size_t>(j - 1)]);
    uint32_t word = 0;
    for (int r = 0; r < count; ++r) {
      const auto number = static_cast<uint32_t>(std::min(r, PatternDatabase::kMaxRegions - 1));
      for (uint32_t bits = regions[static_cast<std::size_t>(r)]; bits != 0; bits &= bits - 1)
        word |= number << (2 * std::countr_zero(bits));
    }
    table[filled] = word;
  }
  return table;
}

const std::vector<uint32_t>& RegionsOf(int n) {
  // Worked out once and never changed: the same for every database and game.
  if (n == 3) {
    static const std::vector<uint32_t> three = RegionTable(3);
    return three;
  }
  static const std::vector<uint32_t> four = RegionTable(4);
  return four;
}

// Set bits of a byte, and the cell of its n-th set bit: a bit count is a
// library call on plain x86-64. Made at the first table, not held as
// constants, which the page would fetch before its first frame where it
// fetches the solver after it.
struct ByteBits {
  std::array<uint8_t, 256> count{};
  std::array<std::array<uint8_t, 8>, 256> nth{};
};
ByteBits MakeByteBits() {
  ByteBits t;
  for (int b = 0; b < 256; ++b) {
    t.count[static_cast<std::size_t>(b)] =
        static_cast<uint8_t>(std::popcount(static_cast<unsigned>(b)));
    int n = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (b & (1 << bit))
        t.nth[static_cast<std::size_t>(b)][static_cast<std::size_t>(n++)] =
            static_cast<uint8_t>(bit);
  }
  return t;
}
const ByteBits& BitsOfBytes() {
  static const ByteBits bits = MakeByteBits();
  return bits;
}

// Words of the build's layer bit sets scanned between two looks at the clock.
constexpr std::size_t kWordsPerCheck = 16;

}  // namespace

PatternDatabase::PatternDatabase(int n, uint32_t group)
    : n_(n), cells_(n * n), group_(group), regions_(RegionsOf(n)) {
  assert(n == 3 || n == 4);
  for (int c = 0; c < cells_; ++c) neighbours_[static_cast<std::size_t>(c)] = Neighbours(n, c);
  for (int c = 0; c < cells_; ++c)
    if (group & (1u << c))
      goal_cells_[static_cast<std::size_t>(tiles_++)] = static_cast<uint8_t>(c);
  if (cells_ - tiles_ == 1) {
    regions_per_entry_ = 1;
    region_shift_ = 0;
    region_cap_ = 0;
  }
  // Ranks count placements in mixed radix: the first number has `cells_`
  // cells to choose from, the next one fewer, and so on.
  for (int i = tiles_ - 1; i >= 0; --i) {
    weight_[static_cast<std::size_t>(i)] = entries_;
    entries_ *= static_cast<uint32_t>(cells_ - i);
  }
  for (int i = 0; i < tiles_; ++i)
    reciprocal_[static_cast<std::size_t>(i)] =
        (uint64_t{1} << 40) / weight_[static_cast<std::size_t>(i)] + 1;
}

void PatternDatabase::Start() {
  table_.assign(((entries_ << region_shift_) + 3) / 4, 0xFF);
  frontier_.assign((entries_ + 63) / 64, 0);
  next_.assign(frontier_.size(), 0);
  // Home, with the blank in any region.
  const uint32_t home = Rank(goal_cells_.data());
  for (int r = 0; r < regions_per_entry_; ++r)
    Set((home << region_shift_) + static_cast<uint32_t>(r), 0);
  frontier_[home / 64] |= uint64_t{1} << (home % 64);
}

uint32_t PatternDatabase::Rank(const uint8_t* cells) const {
  // A number's digit is its cell less the earlier numbers in cells before it.
  // Counted by comparisons: a bit count is a library call on plain x86-64.
  uint32_t rank = 0;
  for (int i = 0; i < tiles_; ++i) {
    uint32_t digit = cells[i];
    for (int k = 0; k < i; ++k) digit -= cells[k] < cells[i] ? 1u : 0u;
    rank += digit * weight_[static_cast<std::size_t>(i)];
  }
  return rank;
}

void PatternDatabase::Unrank(uint32_t rank, uint8_t* cells) const {
  const ByteBits& bits = BitsOfBytes();
  uint32_t free = (1u << cells_) - 1;
  for (int i = 0; i < tiles_; ++i) {
    // rank / weight by a multiply, off by at most one, then put right.
    const uint32_t weight = weight_[static_cast<std::size_t>(i)];
    auto digit =
        static_cast<uint32_t>((uint64_t{rank} * reciprocal_[static_cast<std::size_t>(i)]) >> 40);
    if (digit * weight > rank) --digit;
    if ((digit + 1) * weight <= rank) ++digit;
    rank -= digit * weight;
    // The digit-th free cell, a byte at a time.
    const uint32_t low = free & 0xFF;
    const uint32_t in_low = bits.count[low];
    const int c = digit < in_low ? bits.nth[low][digit] : 8 + bits.nth[free >> 8][digit - in_low];
    cells[i] = static_cast<uint8_t>(c);
    free &= ~(1u << c);
  }
}

void PatternDatabase::Expand(uint32_t rank) {
  std::array<uint8_t, 16> cells{};
  Unrank(rank, cells.data());
  std::array<int8_t, 16> number_in{};  // cell -> which number, -1 when empty
  number_in.fill(-1);
  uint32_t occupied = 0;
  for (int i = 0; i < tiles_; ++i) {
    number_in[cells[static_cast<std::size_t>(i)]] = static_cast<int8_t>(i);
    occupied |= 1u << cells[static_cast<std::size_t>(i)];
  }
  const int layer = layer_ % 3;
  // The regions the blank may be in that were reached in this layer.
  const uint32_t regions = regions_[occupied];
  uint32_t active = 0;
  for (int region = 0; region < regions_per_entry_; ++region)
    if (Residue(rank, region) == layer) active |= 1u << region;
  // The neighbours' entries first, asked of memory all at once: the table is
  // larger than the caches, and waiting on each in turn is much of a build.
  std::array<uint32_t, 16 * 4> children;
  int count = 0;
  for (int i = 0; i < tiles_; ++i) {
    const int from = cells[static_cast<std::size_t>(i)];
    for (uint8_t to : neighbours_[static_cast<std::size_t>(from)]) {
      if (to == 0xFF || (occupied & (1u << to)) ||
          !(active & (1u << (((regions >> (2 * to)) & 3) & static_cast<uint32_t>(region_cap_)))))
        continue;
      const auto child = static_cast<uint32_t>(static_cast<int64_t>(rank) +
                                               RankChange(number_in.data(), occupied, i, from, to));
      // The blank is left where the number was.
      const uint32_t entry =
          (child << region_shift_) +
          static_cast<uint32_t>(Region(occupied ^ (1u << from) ^ (1u << to), from));
      __builtin_prefetch(&table_[entry >> 2], 1);
      children[static_cast<std::size_t>(count++)] = entry;
    }
  }
  const int residue = (layer_ + 1) % 3;
  for (int m = 0; m < count; ++m) {
    const uint32_t entry = children[static_cast<std::size_t>(m)];
    if (((table_[entry >> 2] >> ((entry & 3) * 2)) & 3) == kUnreached) {
      Set(entry, residue);
      const uint32_t placement = entry >> region_shift_;
      next_[placement / 64] |= uint64_t{1} << (placement % 64);
      ++added_;
    }
  }
}

bool PatternDatabase::Build(const PlanDeadline& deadline) {
  if (!built_ && table_.empty()) {
    // Filling megabytes is a slice's work of its own.
    Start();
    if (deadline.Passed()) return false;
  }
  while (!built_) {
    for (std::size_t checked = 0; word_ < frontier_.size(); ++word_) {
      if (++checked % kWordsPerCheck == 0 && deadline.Passed()) return false;
      for (uint64_t bits = frontier_[word_]; bits != 0; bits &= bits - 1)
        Expand(
            static_cast<uint32_t>(word_ * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
    }
    if (added_ == 0) {
      built_ = true;
      // The layers' memory back (assigning {} would keep it).
      std::vector<uint64_t>().swap(frontier_);
      std::vector<uint64_t>().swap(next_);
      break;
    }
    frontier_.swap(next_);
    std::fill(next_.begin(), next_.end(), 0);
    added_ = 0;
    word_ = 0;
    ++layer_;
  }
  return true;
}

int PatternDatabase::Distance(const uint8_t* start, int blank) const {
  assert(built_);
  std::array<uint8_t, 16> cells{};
  std::copy(start, start + tiles_, cells.begin());
  uint32_t occupied = 0;
  for (int i = 0; i < tiles_; ++i) occupied |= 1u << cells[static_cast<std::size_t>(i)];
  int region = Region(occupied, blank);
  int residue = Residue(Rank(cells.data()), region);
  assert(residue != kUnreached);
  int distance = 0;
  auto at_home = [&] {
    for (int i = 0; i < tiles_; ++i)
      if (cells[static_cast<std::size_t>(i)] != goal_cells_[static_cast<std::size_t>(i)])
        return false;
    return true;
  };
  // Every placement away from home has a neighbour one move nearer, and it is
  // the one whose residue is one less: the others are as far or farther.
  while (!at_home()) {
    const int nearer = (residue + 2) % 3;
    bool stepped = false;
    for (int i = 0; i < tiles_ && !stepped; ++i) {
      const uint8_t from = cells[static_cast<std::size_t>(i)];
      for (uint8_t to : neighbours_[from]) {
        if (to == 0xFF || (occupied & (1u << to)) || Region(occupied, to) != region) continue;
        const uint32_t moved = occupied ^ (1u << from) ^ (1u << to);
        cells[static_cast<std::size_t>(i)] = to;
        const int moved_region = Region(moved, from);
        if (Residue(Rank(cells.data()), moved_region) == nearer) {
          occupied = moved;
          region = moved_region;
          stepped = true;
          break;
        }
        cells[static_cast<std::size_t>(i)] = from;
      }
    }
    assert(stepped);
    if (!stepped) return distance;
    residue = nearer;
    ++distance;
  }
  return distance;
}

// Where the program has threads, the tables asked for ahead are built on one
// of their own; a page without them builds them between its own work.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kHaveThreads = false;
#else
constexpr bool kHaveThreads = true;
#endif

struct PatternCache::Worker {
  // One piece of a build between two looks at `stop`.
  static constexpr auto kPiece = std::chrono::milliseconds(50);

  std::mutex mutex;
  std::vector<TableKey> queue;                         // the first is being built
  std::vector<std::shared_ptr<PatternDatabase>> done;  // not handed over yet
  bool running = false;
  std::atomic<bool> stop{false};
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  std::thread thread;
#endif

  void Run() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // Below the game's own thread: the moves on the screen come first.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
    for (;;) {
      TableKey key;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        if (queue.empty() || stop) {
          running = false;
          return;
        }
        key = queue.front();
      }
      auto db = std::make_shared<PatternDatabase>(key.n, key.group);
      while (!db->Build(PlanDeadline(kPiece))) {
        if (stop) {
          const std::lock_guard<std::mutex> lock(mutex);
          running = false;
          return;
        }
      }
      const std::lock_guard<std::mutex> lock(mutex);
      queue.erase(queue.begin());
      done.push_back(std::move(db));
    }
  }
};

PatternCache::PatternCache(std::size_t byte_limit, bool ahead)
    : limit_(byte_limit), build_ahead_(ahead), threaded_(ahead && kHaveThreads) {
  if (threaded_) worker_ = std::make_unique<Worker>();
}

PatternCache::~PatternCache() {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  if (worker_) {
    worker_->stop = true;
    if (worker_->thread.joinable()) worker_->thread.join();
  }
#endif
}

PatternCache::Entry* PatternCache::Find(int n, uint32_t group) {
  for (Entry& e : entries_)
    if (e.db->n() == n && e.db->group() == group) return &e;
  return nullptr;
}

void PatternCache::Keep(const std::shared_ptr<PatternDatabase>& db) {
  if (Entry* e = Find(db->n(), db->group())) {
    // A plan may still be building its own: it goes on with it; later
    // plans get the finished one.
    if (!e->db->built()) e->db = db;
    return;
  }
  entries_.push_back({db, ++uses_});
  // Over the limit: drop the least recently used databases no plan holds.
  while (Held() > limit_) {
    auto victim = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->db == db || it->db.use_count() > 1) continue;
      if (victim == entries_.end() || it->last_use < victim->last_use) victim = it;
    }
    if (victim == entries_.end()) break;
    entries_.erase(victim);
  }
}

void PatternCache::Adopt() {
  if (!worker_) return;
  std::vector<std::shared_ptr<PatternDatabase>> done;
  {
    const std::lock_guard<std::mutex> lock(worker_->mutex);
    done.swap(worker_->done);
  }
  for (const auto& db : done) Keep(db);
}

std::shared_ptr<PatternDatabase> PatternCache::Get(int n, uint32_t group) {
  Adopt();
  ++uses_;
  if (Entry* e = Find(n, group)) {
    e->last_use = uses_;
    return e->db;
  }
  auto db = std::make_shared<PatternDatabase>(n, group);
  Keep(db);
  return db;
}

bool PatternCache::Ready(int n, uint32_t group) {
  Adopt();
  const Entry* e = Find(n, group);
  return e != nullptr && e->db->built();
}

void PatternCache::BuildAhead(const std::vector<TableKey>& wanted) {
  if (!build_ahead_) return;
  for (const TableKey& key : wanted) {
    if (Ready(key.n, key.group)) continue;
    if (!threaded_) {
      if (std::find(ahead_.begin(), ahead_.end(), key) == ahead_.end()) ahead_.push_back(key);
      continue;
    }
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    const std::lock_guard<std::mutex> lock(worker_->mutex);
    if (std::find(worker_->queue.begin(), worker_->queue.end(), key) != worker_->queue.end())
      continue;
    worker_->queue.push_back(key);
    if (!worker_->running) {
      // The thread before ended with its queue: a new one for this work.
      if (worker_->thread.joinable()) worker_->thread.join();
      worker_->running = true;
      worker_->thread = std::thread([w = worker_.get()] { w->Run(); });
    }
#endif
  }
}

bool PatternCache::WorkAhead(const PlanDeadline& deadline) {
  Adopt();
  while (!ahead_.empty()) {
    const TableKey key = ahead_.front();
    if (!Get(key.n, key.group)->Build(deadline)) return true;
    ahead_.erase(ahead_.begin());
  }
  return false;
}

bool PatternCache::Building() const {
  if (!worker_) return false;
  const std::lock_guard<std::mutex> lock(worker_->mutex);
  return worker_->running;
}

std::size_t PatternCache::bytes() {
  Adopt();
  return Held();
}

std::size_t PatternCache::Held() const {
  std::size_t total = 0;
  for (const Entry& e : entries_) total += e.db->table_bytes();
  return total;
}

}  // namespace zq
