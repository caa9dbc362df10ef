// Figures for the complete method (solver/complete_planner.h): for each
// board size, boards scrambled as a round sets them up (N^4 random legal
// moves from the usual formation), with the usual goal and with random ones
// (2 N^3 random moves from it), planned in 20 ms slices as the game plans.
// Prints Markdown tables: moves, planning time, the longest slice, the time
// to the first move, peak heap; then what the pattern databases cost to
// build; then Korf's hundred 4 x 4 instances.
//
//   complete_planner_figures [--boards 200] [--sizes 3-10] [--korf]
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_options.h"
#include "solver/complete_planner.h"
#include "solver/optimal_search.h"
#include "solver/pattern_database.h"
#include "tests/fixtures/plain_boards.h"

namespace zq {
namespace {

using Clock = std::chrono::steady_clock;
using plain::MakeRound;
using plain::Reaches;
using plain::Tiles;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

struct Result {
  std::size_t moves = 0;
  double plan_ms = 0;
  double longest_slice_ms = 0;
  double first_move_ms = 0;
  std::size_t peak_heap = 0;
  int64_t nodes = 0;  // of the fewest-moves search, all blocks tried
  bool ok = false;
};

Result PlanOne(int n, const Tiles& board, const Tiles& goal, PatternCache& cache) {
  Result r;
  const std::size_t heap_before = HeapInUse();
  const Clock::time_point start = Clock::now();
  CompletePlanner planner(n, board, goal, cache);
  PlanStatus status = planner.status();
  while (status == PlanStatus::kPlanning) {
    const Clock::time_point slice = Clock::now();
    status = planner.Step(std::chrono::milliseconds(20));
    const Clock::time_point end = Clock::now();
    r.longest_slice_ms = std::max(r.longest_slice_ms, Ms(end - slice));
    if (r.first_move_ms == 0 && !planner.moves().empty()) r.first_move_ms = Ms(end - start);
    r.peak_heap = std::max(r.peak_heap, HeapInUse() - std::min(heap_before, HeapInUse()));
  }
  r.plan_ms = Ms(Clock::now() - start);
  if (r.first_move_ms == 0) r.first_move_ms = r.plan_ms;
  r.moves = planner.moves().size();
  r.nodes = planner.search_nodes();
  r.ok = status == PlanStatus::kDone && Reaches(n, board, goal, planner.moves());
  return r;
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
template <typename T>
T Max(const std::vector<T>& v) {
  return *std::max_element(v.begin(), v.end());
}

std::string Bytes(std::size_t b) {
  char s[32];
  if (b >= (1u << 20))
    std::snprintf(s, sizeof s, "%.1f MiB", static_cast<double>(b) / (1 << 20));
  else
    std::snprintf(s, sizeof s, "%.0f KiB", static_cast<double>(b) / (1 << 10));
  return s;
}

void Warm(PatternCache& cache, int n, int goal_blank) {
  std::vector<uint8_t> home(static_cast<std::size_t>(n * n));
  for (int c = 0; c < n * n; ++c) home[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c);
  OptimalSearch search(n, home, goal_blank, cache);
  while (!search.Step(PlanDeadline::Never())) {
  }
}

// What the databases cost: each kind built on its own from nothing.
void DatabaseFigures() {
  std::printf("\n| Tables for | built | memory kept |\n|---|---|---|\n");
  struct Kind {
    const char* name;
    int n;
    int goal_blank;
  };
  for (const Kind& k : {Kind{"3 x 3, goal's blank in a corner (one exact table)", 3, 8},
                        Kind{"4 x 4, goal's blank in a corner (usual goal)", 4, 15},
                        Kind{"4 x 4, goal's blank on an edge", 4, 1},
                        Kind{"4 x 4, goal's blank in a middle cell", 4, 5}}) {
    // A search on the goal itself asks for every table of its groups.
    PatternCache cache;
    const Clock::time_point start = Clock::now();
    Warm(cache, k.n, k.goal_blank);
    std::printf("| %s | %.0f ms | %s |\n", k.name, Ms(Clock::now() - start),
                Bytes(cache.bytes()).c_str());
  }
}

// R. E. Korf, "Depth-first iterative-deepening: an optimal admissible tree
// search", Artificial Intelligence 27 (1985) 97-109, Table 1: the hundred
// random 4 x 4 boards and their optimal lengths. Cells from 0, blank 0; the
// goal has the blank first.
const int kKorf[100][16] = {
    {14, 13, 15, 7, 11, 12, 9, 5, 6, 0, 2, 1, 4, 8, 10, 3},
    {13, 5, 4, 10, 9, 12, 8, 14, 2, 3, 7, 1, 0, 15, 11, 6},
    {14, 7, 8, 2, 13, 11, 10, 4, 9, 12, 5, 0, 3, 6, 1, 15},
    {5, 12, 10, 7, 15, 11, 14, 0, 8, 2, 1, 13, 3, 4, 9, 6},
    {4, 7, 14, 13, 10, 3, 9, 12, 11, 5, 6, 15, 1, 2, 8, 0},
    {14, 7, 1, 9, 12, 3, 6, 15, 8, 11, 2, 5, 10, 0, 4, 13},
    {2, 11, 15, 5, 13, 4, 6, 7, 12, 8, 10, 1, 9, 3, 14, 0},
    {12, 11, 15, 3, 8, 0, 4, 2, 6, 13, 9, 5, 14, 1, 10, 7},
    {3, 14, 9, 11, 5, 4, 8, 2, 13, 12, 6, 7, 10, 1, 15, 0},
    {13, 11, 8, 9, 0, 15, 7, 10, 4, 3, 6, 14, 5, 12, 2, 1},
    {5, 9, 13, 14, 6, 3, 7, 12, 10, 8, 4, 0, 15, 2, 11, 1},
    {14, 1, 9, 6, 4, 8, 12, 5, 7, 2, 3, 0, 10, 11, 13, 15},
    {3, 6, 5, 2, 10, 0, 15, 14, 1, 4, 13, 12, 9, 8, 11, 7},
    {7, 6, 8, 1, 11, 5, 14, 10, 3, 4, 9, 13, 15, 2, 0, 12},
    {13, 11, 4, 12, 1, 8, 9, 15, 6, 5, 14, 2, 7, 3, 10, 0},
    {1, 3, 2, 5, 10, 9, 15, 6, 8, 14, 13, 11, 12, 4, 7, 0},
    {15, 14, 0, 4, 11, 1, 6, 13, 7, 5, 8, 9, 3, 2, 10, 12},
    {6, 0, 14, 12, 1, 15, 9, 10, 11, 4, 7, 2, 8, 3, 5, 13},
    {7, 11, 8, 3, 14, 0, 6, 15, 1, 4, 13, 9, 5, 12, 2, 10},
    {6, 12, 11, 3, 13, 7, 9, 15, 2, 14, 8, 10, 4, 1, 5, 0},
    {12, 8, 14, 6, 11, 4, 7, 0, 5, 1, 10, 15, 3, 13, 9, 2},
    {14, 3, 9, 1, 15, 8, 4, 5, 11, 7, 10, 13, 0, 2, 12, 6},
    {10, 9, 3, 11, 0, 13, 2, 14, 5, 6, 4, 7, 8, 15, 1, 12},
    {7, 3, 14, 13, 4, 1, 10, 8, 5, 12, 9, 11, 2, 15, 6, 0},
    {11, 4, 2, 7, 1, 0, 10, 15, 6, 9, 14, 8, 3, 13, 5, 12},
    {5, 7, 3, 12, 15, 13, 14, 8, 0, 10, 9, 6, 1, 4, 2, 11},
    {14, 1, 8, 15, 2, 6, 0, 3, 9, 12, 10, 13, 4, 7, 5, 11},
    {13, 14, 6, 12, 4, 5, 1, 0, 9, 3, 10, 2, 15, 11, 8, 7},
    {9, 8, 0, 2, 15, 1, 4, 14, 3, 10, 7, 5, 11, 13, 6, 12},
    {12, 15, 2, 6, 1, 14, 4, 8, 5, 3, 7, 0, 10, 13, 9, 11},
    {12, 8, 15, 13, 1, 0, 5, 4, 6, 3, 2, 11, 9, 7, 14, 10},
    {14, 10, 9, 4, 13, 6, 5, 8, 2, 12, 7, 0, 1, 3, 11, 15},
    {14, 3, 5, 15, 11, 6, 13, 9, 0, 10, 2, 12, 4, 1, 7, 8},
    {6, 11, 7, 8, 13, 2, 5, 4, 1, 10, 3, 9, 14, 0, 12, 15},
    {1, 6, 12, 14, 3, 2, 15, 8, 4, 5, 13, 9, 0, 7, 11, 10},
    {12, 6, 0, 4, 7, 3, 15, 1, 13, 9, 8, 11, 2, 14, 5, 10},
    {8, 1, 7, 12, 11, 0, 10, 5, 9, 15, 6, 13, 14, 2, 3, 4},
    {7, 15, 8, 2, 13, 6, 3, 12, 11, 0, 4, 10, 9, 5, 1, 14},
    {9, 0, 4, 10, 1, 14, 15, 3, 12, 6, 5, 7, 11, 13, 8, 2},
    {11, 5, 1, 14, 4, 12, 10, 0, 2, 7, 13, 3, 9, 15, 6, 8},
    {8, 13, 10, 9, 11, 3, 15, 6, 0, 1, 2, 14, 12, 5, 4, 7},
    {4, 5, 7, 2, 9, 14, 12, 13, 0, 3, 6, 11, 8, 1, 15, 10},
    {11, 15, 14, 13, 1, 9, 10, 4, 3, 6, 2, 12, 7, 5, 8, 0},
    {12, 9, 0, 6, 8, 3, 5, 14, 2, 4, 11, 7, 10, 1, 15, 13},
    {3, 14, 9, 7, 12, 15, 0, 4, 1, 8, 5, 6, 11, 10, 2, 13},
    {8, 4, 6, 1, 14, 12, 2, 15, 13, 10, 9, 5, 3, 7, 0, 11},
    {6, 10, 1, 14, 15, 8, 3, 5, 13, 0, 2, 7, 4, 9, 11, 12},
    {8, 11, 4, 6, 7, 3, 10, 9, 2, 12, 15, 13, 0, 1, 5, 14},
    {10, 0, 2, 4, 5, 1, 6, 12, 11, 13, 9, 7, 15, 3, 14, 8},
    {12, 5, 13, 11, 2, 10, 0, 9, 7, 8, 4, 3, 14, 6, 15, 1},
    {10, 2, 8, 4, 15, 0, 1, 14, 11, 13, 3, 6, 9, 7, 5, 12},
    {10, 8, 0, 12, 3, 7, 6, 2, 1, 14, 4, 11, 15, 13, 9, 5},
    {14, 9, 12, 13, 15, 4, 8, 10, 0, 2, 1, 7, 3, 11, 5, 6},
    {12, 11, 0, 8, 10, 2, 13, 15, 5, 4, 7, 3, 6, 9, 14, 1},
    {13, 8, 14, 3, 9, 1, 0, 7, 15, 5, 4, 10, 12, 2, 6, 11},
    {3, 15, 2, 5, 11, 6, 4, 7, 12, 9, 1, 0, 13, 14, 10, 8},
    {5, 11, 6, 9, 4, 13, 12, 0, 8, 2, 15, 10, 1, 7, 3, 14},
    {5, 0, 15, 8, 4, 6, 1, 14, 10, 11, 3, 9, 7, 12, 2, 13},
    {15, 14, 6, 7, 10, 1, 0, 11, 12, 8, 4, 9, 2, 5, 13, 3},
    {11, 14, 13, 1, 2, 3, 12, 4, 15, 7, 9, 5, 10, 6, 8, 0},
    {6, 13, 3, 2, 11, 9, 5, 10, 1, 7, 12, 14, 8, 4, 0, 15},
    {4, 6, 12, 0, 14, 2, 9, 13, 11, 8, 3, 15, 7, 10, 1, 5},
    {8, 10, 9, 11, 14, 1, 7, 15, 13, 4, 0, 12, 6, 2, 5, 3},
    {5, 2, 14, 0, 7, 8, 6, 3, 11, 12, 13, 15, 4, 10, 9, 1},
    {7, 8, 3, 2, 10, 12, 4, 6, 11, 13, 5, 15, 0, 1, 9, 14},
    {11, 6, 14, 12, 3, 5, 1, 15, 8, 0, 10, 13, 9, 7, 4, 2},
    {7, 1, 2, 4, 8, 3, 6, 11, 10, 15, 0, 5, 14, 12, 13, 9},
    {7, 3, 1, 13, 12, 10, 5, 2, 8, 0, 6, 11, 14, 15, 4, 9},
    {6, 0, 5, 15, 1, 14, 4, 9, 2, 13, 8, 10, 11, 12, 7, 3},
    {15, 1, 3, 12, 4, 0, 6, 5, 2, 8, 14, 9, 13, 10, 7, 11},
    {5, 7, 0, 11, 12, 1, 9, 10, 15, 6, 2, 3, 8, 4, 13, 14},
    {12, 15, 11, 10, 4, 5, 14, 0, 13, 7, 1, 2, 9, 8, 3, 6},
    {6, 14, 10, 5, 15, 8, 7, 1, 3, 4, 2, 0, 12, 9, 11, 13},
    {14, 13, 4, 11, 15, 8, 6, 9, 0, 7, 3, 1, 2, 10, 12, 5},
    {14, 4, 0, 10, 6, 5, 1, 3, 9, 2, 13, 15, 12, 7, 8, 11},
    {15, 10, 8, 3, 0, 6, 9, 5, 1, 14, 13, 11, 7, 2, 12, 4},
    {0, 13, 2, 4, 12, 14, 6, 9, 15, 1, 10, 3, 11, 5, 8, 7},
    {3, 14, 13, 6, 4, 15, 8, 9, 5, 12, 10, 0, 2, 7, 1, 11},
    {0, 1, 9, 7, 11, 13, 5, 3, 14, 12, 4, 2, 8, 6, 10, 15},
    {11, 0, 15, 8, 13, 12, 3, 5, 10, 1, 4, 6, 14, 9, 7, 2},
    {13, 0, 9, 12, 11, 6, 3, 5, 15, 8, 1, 10, 4, 14, 2, 7},
    {14, 10, 2, 1, 13, 9, 8, 11, 7, 3, 6, 12, 15, 5, 4, 0},
    {12, 3, 9, 1, 4, 5, 10, 2, 6, 11, 15, 0, 14, 7, 13, 8},
    {15, 8, 10, 7, 0, 12, 14, 1, 5, 9, 6, 3, 13, 11, 4, 2},
    {4, 7, 13, 10, 1, 2, 9, 6, 12, 8, 14, 5, 3, 0, 11, 15},
    {6, 0, 5, 10, 11, 12, 9, 2, 1, 7, 4, 3, 14, 8, 13, 15},
    {9, 5, 11, 10, 13, 0, 2, 1, 8, 6, 14, 12, 4, 7, 3, 15},
    {15, 2, 12, 11, 14, 13, 9, 5, 1, 3, 8, 7, 0, 10, 6, 4},
    {11, 1, 7, 4, 10, 13, 3, 8, 9, 14, 0, 15, 6, 5, 2, 12},
    {5, 4, 7, 1, 11, 12, 14, 15, 10, 13, 8, 6, 2, 0, 9, 3},
    {9, 7, 5, 2, 14, 15, 12, 10, 11, 3, 6, 1, 8, 13, 0, 4},
    {3, 2, 7, 9, 0, 15, 12, 4, 6, 11, 5, 14, 8, 13, 10, 1},
    {13, 9, 14, 6, 12, 8, 1, 2, 3, 4, 0, 7, 5, 10, 11, 15},
    {5, 7, 11, 8, 0, 14, 9, 13, 10, 12, 3, 15, 6, 1, 4, 2},
    {4, 3, 6, 13, 7, 15, 9, 0, 10, 5, 8, 11, 2, 12, 1, 14},
    {1, 7, 15, 14, 2, 6, 4, 9, 12, 11, 13, 3, 0, 8, 5, 10},
    {9, 14, 5, 7, 8, 15, 1, 2, 10, 4, 13, 6, 12, 0, 11, 3},
    {0, 11, 3, 12, 5, 2, 1, 9, 8, 10, 14, 15, 7, 4, 13, 6},
    {7, 15, 4, 0, 10, 9, 2, 5, 12, 11, 13, 6, 1, 3, 14, 8},
    {11, 4, 0, 8, 6, 10, 5, 13, 12, 7, 14, 3, 1, 2, 9, 15},
};
const int kKorfLength[100] = {57, 55, 59, 56, 56, 52, 52, 50, 46, 59, 57, 45, 46, 59, 62, 42, 66,
                              55, 46, 52, 54, 59, 49, 54, 52, 58, 53, 52, 54, 47, 50, 59, 60, 52,
                              55, 52, 58, 53, 49, 54, 54, 42, 64, 50, 51, 49, 47, 49, 59, 53, 56,
                              56, 64, 56, 41, 55, 50, 51, 57, 66, 45, 57, 56, 51, 47, 61, 50, 51,
                              53, 52, 44, 56, 49, 56, 48, 57, 54, 53, 42, 57, 53, 62, 49, 55, 44,
                              45, 52, 65, 54, 50, 57, 57, 46, 53, 50, 49, 44, 54, 57, 54};

void KorfFigures(PatternCache& cache) {
  Tiles goal(16);
  for (int c = 0; c < 16; ++c)
    goal[static_cast<std::size_t>(c)] = static_cast<int16_t>(c == 0 ? 16 : c);
  std::vector<double> times;
  std::vector<int64_t> nodes;
  int right = 0;
  int worst = 0;
  for (int i = 0; i < 100; ++i) {
    Tiles board(16);
    for (int c = 0; c < 16; ++c)
      board[static_cast<std::size_t>(c)] =
          static_cast<int16_t>(kKorf[i][c] == 0 ? 16 : kKorf[i][c]);
    const Clock::time_point start = Clock::now();
    CompletePlanner planner(4, board, goal, cache);
    while (planner.Step(std::chrono::milliseconds(20)) == PlanStatus::kPlanning) {
    }
    times.push_back(Ms(Clock::now() - start));
    nodes.push_back(planner.search_nodes());
    if (static_cast<int>(planner.moves().size()) == kKorfLength[i] &&
        Reaches(4, board, goal, planner.moves()))
      ++right;
    if (times.back() >= times[static_cast<std::size_t>(worst)]) worst = i;
  }
  std::printf(
      "\nKorf's 100 4 x 4 boards (tables built beforehand): %d of 100 plans of the published "
      "optimal length; time median %.0f ms, max %.0f ms (instance %d, %d moves); nodes median "
      "%lld, "
      "max %lld\n",
      right, Median(times), Max(times), worst + 1, kKorfLength[worst],
      static_cast<long long>(Median(nodes)), static_cast<long long>(Max(nodes)));
}

}  // namespace
}  // namespace zq

int main(int argc, char** argv) {
  using namespace zq;
  int boards = 200;
  bench::SizeRange sizes;
  bool korf = false;
  if (const auto end = bench::ParseOptions(
          argc, argv,
          "usage: complete_planner_figures [--boards 200] [--sizes 3-10] [--korf]\n"
          "  the complete method's plans, the tables' cost, and with --korf Korf's hundred\n"
          "  4 x 4 instances\n",
          {{"--boards", &boards}, {"--sizes", &sizes}, {"--korf", &korf}}))
    return *end;
  const int first = sizes.first, last = sizes.last;
  DatabaseFigures();
  PatternCache cache;
  // Warm the cache so that the rows show planning, not the first build.
  for (int goal_blank : {8, 1, 4}) Warm(cache, 3, goal_blank);
  for (int goal_blank : {15, 1, 5}) Warm(cache, 4, goal_blank);
  std::printf(
      "\n%d boards per row, planned in 20 ms slices, tables already built.\n\n"
      "| N | goal | planned | moves median | moves max | plan median | plan max "
      "| search nodes median | search nodes max | longest slice | first move max | peak heap |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|\n",
      boards);
  for (int n = first; n <= last; ++n) {
    for (bool random_goal : {false, true}) {
      std::mt19937_64 rng(static_cast<uint64_t>(1000 * n + (random_goal ? 1 : 0)));
      std::vector<std::size_t> moves;
      std::vector<double> plan, slice, first_move;
      std::vector<std::size_t> heap;
      std::vector<int64_t> nodes;
      int ok = 0;
      for (int b = 0; b < boards; ++b) {
        const plain::Round round = MakeRound(n, random_goal, rng);
        const Tiles& goal = round.goal;
        const Tiles& board = round.board;
        const Result r = PlanOne(n, board, goal, cache);
        ok += r.ok ? 1 : 0;
        moves.push_back(r.moves);
        plan.push_back(r.plan_ms);
        slice.push_back(r.longest_slice_ms);
        first_move.push_back(r.first_move_ms);
        heap.push_back(r.peak_heap);
        nodes.push_back(r.nodes);
      }
      std::printf(
          "| %d | %s | %d/%d | %zu | %zu | %.1f ms | %.1f ms | %lld | %lld | %.1f ms | %.1f ms | "
          "%s |\n",
          n, random_goal ? "random" : "usual", ok, boards, Median(moves), Max(moves), Median(plan),
          Max(plan), static_cast<long long>(Median(nodes)), static_cast<long long>(Max(nodes)),
          Max(slice), Max(first_move), Bytes(Max(heap)).c_str());
      std::fflush(stdout);
    }
  }
  if (korf) KorfFigures(cache);
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("\nPeak resident memory of this program: %.1f MiB\n",
              static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
