// Figures for the computer player: for each board size, many boards
// scrambled as a round sets them up, played headless (no pauses) by the
// real search until solved, caught by the cycle guard, or a step limit.
// Prints a Markdown table and one line per board the guard stopped.
//
//   solver_table [--boards 200] [--limit 1000000] [--threads 8] [--sizes 3-10]
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "backends/scripted/scripted_backend.h"
#include "bench/bench_options.h"
#include "console/console.h"
#include "display/playfield.h"
#include "game/computer_play.h"
#include "game/game_state.h"
#include "game/round.h"
#include "solver/move_queue.h"
#include "solver/two_branch_search.h"

namespace zq {
namespace {

struct Options {
  int boards = 200;
  int64_t limit = 1'000'000;
  int threads = 8;
  bench::SizeRange sizes;
};

struct BoardResult {
  bool solved = false;
  int64_t steps = 0;
  int64_t replayed = 0;
  int64_t longest_queue = 0;
  int64_t peak_nodes = 0;   // both queues together
  int64_t final_nodes = 0;  // both queues when the run stopped
  double seconds = 0;
  int64_t heap_peak = -1;  // bytes in use above the start, when measured
  int64_t period = 0;      // unsolved: steps after which the whole search repeats (0: not found)
  bool cycle = false;      // stopped by the cycle guard
};

// Everything the next steps depend on, apart from the queues' contents.
struct Snapshot {
  BoardState play, one, two;
  Direction f1, f2;
};
Snapshot Take(const GameState& g, const ComputerSearch& s) {
  return {g.round.play, s.branch_1.board, s.branch_2.board, s.branch_1.forbidden_direction,
          s.branch_2.forbidden_direction};
}
bool Same(const Snapshot& a, const Snapshot& b) {
  return BoardsEqual(a.play, b.play) && BoardsEqual(a.one, b.one) && BoardsEqual(a.two, b.two) &&
         a.f1 == b.f1 && a.f2 == b.f2;
}

uint64_t SeedFor(int n, int board) {
  return uint64_t{1'000'003} * static_cast<uint64_t>(n) + static_cast<uint64_t>(board);
}

BoardResult RunBoard(int16_t n, uint64_t seed, int64_t limit, bool measure_heap) {
  ScriptedBackend backend;
  backend.SetLinger(std::numeric_limits<Millis>::max() / 4);
  Console con(backend, ConsoleOptions{{}, seed});
  con.SeedRandom();
  GameState g(con);
  g.round.size = n;
  g.settings.replay_delay = 0;
  con.SetTextMode(TextMode::k40Columns);
  g.round.layout = ComputeBoardOrigin(g.round.size);
  ResetBoard(g.round.goal, g.round.size);
  ResetBoard(g.round.play, g.round.size);
  g.round.last_direction = ScrambleBoard(g.con, g.round.layout, g.round.play,
                                         static_cast<int32_t>(n) * n * n * n, false);

  BoardResult r;
  const size_t heap_base = measure_heap ? mallinfo2().uordblks : 0;
  ComputerSearch search;
  BeginComputerPlay(g, search);
  const auto start = std::chrono::steady_clock::now();
  while (!search.stop_requested && !search.cycle_found && search.steps < limit) {
    ComputerPlayStep(g, search);
    const int64_t nodes = search.branch_1.queued + search.branch_2.queued;
    if (nodes > r.peak_nodes) r.peak_nodes = nodes;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Taken once, at the end: mallinfo2 walks every arena's free lists. For the
  // boards whose queues only grow, the end is the peak.
  if (measure_heap) r.heap_peak = static_cast<int64_t>(mallinfo2().uordblks - heap_base);
  r.solved = search.stop_requested && IsSolved(g.round.play, g.round.goal);
  r.steps = search.steps;
  r.replayed = search.replayed_moves;
  r.longest_queue = search.longest_queue;
  r.final_nodes = search.branch_1.queued + search.branch_2.queued;
  r.cycle = search.cycle_found;
  if (r.cycle) r.period = search.cycle_length;
  if (!search.stop_requested && !search.cycle_found && !measure_heap) {
    const Snapshot at_limit = Take(g, search);
    for (int64_t p = 1; p <= 100'000 && !search.stop_requested && !search.cycle_found; ++p) {
      ComputerPlayStep(g, search);
      if (Same(Take(g, search), at_limit)) {
        r.period = p;
        break;
      }
    }
  }
  EndSearch(search);
  return r;
}

template <typename T>
T Median(std::vector<T> v) {
  if (v.empty()) return T{};
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string MedianText(const std::vector<int64_t>& v) {
  return v.empty() ? "-" : std::to_string(Median(v));
}

std::string Bytes(double b) {
  char buf[32];
  if (b >= 1024.0 * 1024.0)
    std::snprintf(buf, sizeof buf, "%.1f MiB", b / (1024.0 * 1024.0));
  else if (b >= 1024.0)
    std::snprintf(buf, sizeof buf, "%.1f KiB", b / 1024.0);
  else
    std::snprintf(buf, sizeof buf, "%.0f B", b);
  return buf;
}

}  // namespace
}  // namespace zq

int main(int argc, char** argv) {
  using namespace zq;
  Options o;
  if (const auto end = bench::ParseOptions(
          argc, argv,
          "usage: solver_table [--boards 200] [--limit 1000000] [--threads 8] [--sizes 3-10]\n"
          "  the search on scrambled boards, headless, until solved, a cycle or the limit\n",
          {{"--boards", &o.boards},
           {"--limit", &o.limit},
           {"--threads", &o.threads},
           {"--sizes", &o.sizes}}))
    return *end;
  // A node is 16 bytes; glibc hands out at least a 32-byte chunk for it.
  const size_t node_bytes = sizeof(QueueNode);
  void* probe = std::malloc(node_bytes);
  const size_t chunk_bytes = malloc_usable_size(probe) + sizeof(size_t);
  std::free(probe);

  std::printf(
      "boards per size %d, step limit %lld, %d threads; sizeof(QueueNode) %zu, "
      "heap chunk per node %zu\n\n",
      o.boards, static_cast<long long>(o.limit), o.threads, node_bytes, chunk_bytes);
  std::printf(
      "| N | solved | median steps | median replayed | longest queue | peak nodes | "
      "peak memory (payload / with malloc) | unsolved: cycling with commits (periods) / still "
      "growing at the limit / stopped by the cycle guard (periods) | steps/s |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);

  std::vector<std::string> growth_lines;
  std::vector<std::string> guard_lines;
  int worst_n = 0;
  int worst_board = 0;
  int64_t worst_nodes = -1;
  for (int n = o.sizes.first; n <= o.sizes.last; ++n) {
    std::vector<BoardResult> results(static_cast<size_t>(o.boards));
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(o.threads));
    for (int t = 0; t < o.threads; ++t) {
      pool.emplace_back([&] {
        for (int i = next++; i < o.boards; i = next++)
          results[static_cast<size_t>(i)] =
              RunBoard(static_cast<int16_t>(n), SeedFor(n, i), o.limit, false);
      });
    }
    for (std::thread& t : pool) t.join();

    std::vector<int64_t> steps, replayed;
    int cycling = 0, growing = 0, guarded = 0;
    int64_t min_cycle = 0, max_cycle = 0, min_growth = 0, max_growth = 0, min_guard = 0,
            max_guard = 0;
    double growing_steps = 0, growing_seconds = 0;
    int64_t longest = 0, peak = 0, total_steps = 0;
    double seconds = 0;
    for (int i = 0; i < o.boards; ++i) {
      const BoardResult& r = results[static_cast<size_t>(i)];
      if (r.solved) {
        steps.push_back(r.steps);
        replayed.push_back(r.replayed);
      } else if (r.cycle) {
        ++guarded;
        min_guard = (min_guard == 0) ? r.period : std::min(min_guard, r.period);
        max_guard = std::max(max_guard, r.period);
        guard_lines.push_back("N " + std::to_string(n) + " board " + std::to_string(i) +
                              ": cycle of " + std::to_string(r.period) + " steps found at step " +
                              std::to_string(r.steps) + ", longest queue " +
                              std::to_string(r.longest_queue) + ", queues at the stop " +
                              std::to_string(r.final_nodes) + " nodes");
      } else {
        // A queue as long as the run has not committed since early on.
        const bool grows = r.final_nodes > o.limit / 2;
        int& count = grows ? growing : cycling;
        int64_t& lo = grows ? min_growth : min_cycle;
        int64_t& hi = grows ? max_growth : max_cycle;
        if (r.period > 0) {
          lo = (lo == 0) ? r.period : std::min(lo, r.period);
          hi = std::max(hi, r.period);
        }
        ++count;
        if (grows) {
          growing_steps += static_cast<double>(r.steps);
          growing_seconds += r.seconds;
        }
      }
      longest = std::max(longest, r.longest_queue);
      if (r.peak_nodes > peak) peak = r.peak_nodes;
      if (r.peak_nodes > worst_nodes) {
        worst_nodes = r.peak_nodes;
        worst_n = n;
        worst_board = i;
      }
      total_steps += r.steps;
      seconds += r.seconds;
    }
    char unsolved[128];
    std::snprintf(unsolved, sizeof unsolved, "%d (%lld-%lld) / %d / %d (%lld-%lld)", cycling,
                  static_cast<long long>(min_cycle), static_cast<long long>(max_cycle), growing,
                  guarded, static_cast<long long>(min_guard), static_cast<long long>(max_guard));
    std::printf("| %d | %zu/%d (%.1f%%) | %s | %s | %lld | %lld | %s / %s | %s | %.3g |\n", n,
                steps.size(), o.boards, 100.0 * static_cast<double>(steps.size()) / o.boards,
                MedianText(steps).c_str(), MedianText(replayed).c_str(),
                static_cast<long long>(longest), static_cast<long long>(peak),
                Bytes(static_cast<double>(peak * static_cast<int64_t>(node_bytes))).c_str(),
                Bytes(static_cast<double>(peak * static_cast<int64_t>(chunk_bytes))).c_str(),
                unsolved, static_cast<double>(total_steps) / seconds);
    if (growing > 0)
      growth_lines.push_back(
          "N " + std::to_string(n) + ": boards that never commit run " +
          std::to_string(static_cast<long long>(growing_steps / growing_seconds)) +
          " steps/s, so their queues grow by " +
          Bytes(growing_steps / growing_seconds * 2.0 * static_cast<double>(chunk_bytes)) + "/s");
    std::fflush(stdout);
  }

  for (const std::string& line : growth_lines) std::printf("\n%s", line.c_str());
  if (!growth_lines.empty()) std::printf("\n");
  for (const std::string& line : guard_lines) std::printf("\n%s", line.c_str());
  if (!guard_lines.empty()) std::printf("\n");
  // The estimate checked against the allocator itself, on the board whose
  // queues grew most (run again alone, so the main arena sees it all).
  if (worst_nodes > 0) {
    const BoardResult r =
        RunBoard(static_cast<int16_t>(worst_n), SeedFor(worst_n, worst_board), o.limit, true);
    std::printf(
        "\nlargest queues: N %d board %d, %lld nodes; heap in use at the peak %s "
        "(%.1f bytes per node)\n",
        worst_n, worst_board, static_cast<long long>(r.peak_nodes),
        Bytes(static_cast<double>(r.heap_peak)).c_str(),
        r.peak_nodes > 0 ? static_cast<double>(r.heap_peak) / static_cast<double>(r.peak_nodes)
                         : 0.0);
  }
  return 0;
}
