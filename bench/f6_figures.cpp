// Figures for F6 as a whole: for each board size and goal kind, rounds made
// by the game's own goal making and scramble (fixed seeds), played by
// computer play with no pause between moves: the two-branch search, and
// when it is caught in a cycle the complete method's finish. Each size and
// goal kind runs in a process of its own, with one set of the finish's
// tables for all its boards as in one game (built ahead on their own thread
// from the first round's set-up on, as the programs build them), so that
// its peak memory is its own; F6 is pressed at once after each set-up.
// Prints a Markdown table.
//
//   f6_figures [--boards 200] [--sizes 3-10] [--jobs 4] [--wait-tables]
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "backends/scripted/scripted_backend.h"
#include "bench/bench_options.h"
#include "console/clock.h"
#include "console/console.h"
#include "display/playfield.h"
#include "game/computer_play.h"
#include "game/game_state.h"
#include "game/round.h"
#include "solver/pattern_database.h"
#include "solver/two_branch_search.h"

namespace zq {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of the calling thread, and of the whole process, in ms.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

struct Board {
  bool solved = false;
  bool finished = false;  // by the complete method, after a cycle
  int64_t moves = 0;      // on the real board, both methods together
  int64_t finish_moves = 0;
  double total_ms = 0;  // the search and the finish's planning, no pauses
  double finish_ms = 0;
  double longest_slice_ms = 0;
  double first_move_ms = 0;
  double longest_gap_ms = 0;  // the board still, wall clock: the finish's longest gap
  double cpu_ms = 0;          // F6 on the game's thread
  double prepare_ms = 0;      // the set-up's part: the 3 x 3 table, once
  int64_t search_steps = 0;
};

// The scripted back end with the steady clock: the finish's wait for moves
// is timed as in the programs (pauses are not slept: the pace is 0).
class SteadyBackend : public ScriptedBackend {
 public:
  Millis Now() override { return SteadyMillis(); }
};

// As a round is set up: the goal, then N^4 scramble moves; no pause
// between the computer's moves.
void SetUpAsARound(GameState& g, int16_t n, bool random_goal) {
  g.round.size = n;
  g.settings.replay_delay = 0;
  g.round.layout = ComputeBoardOrigin(n);
  g.round.goal = MakeGoal(g.con, n, random_goal ? 'R' : 'U');
  ResetBoard(g.round.play, n);
  g.round.last_direction = ScrambleBoard(g.con, g.round.layout, g.round.play,
                                         static_cast<int32_t>(n) * n * n * n, false);
}

// A console on a back end that never ends the run, seeded.
void StartConsole(ScriptedBackend& backend, Console& con) {
  backend.SetLinger(std::numeric_limits<Millis>::max() / 4);
  con.SeedRandom();
  con.SetTextMode(TextMode::k40Columns);
}

Board PlayOne(int16_t n, bool random_goal, uint64_t seed, std::shared_ptr<PatternCache>& tables) {
  SteadyBackend backend;
  Console con(backend, ConsoleOptions{{}, seed});
  StartConsole(backend, con);
  GameState g(con);
  g.computer.pattern_cache = tables;
  SetUpAsARound(g, n, random_goal);
  const double prepare_before = ThreadCpuMs();
  PrepareComputerPlay(g.computer, g.round.goal);  // as the round's set-up does
  const double prepare_ms = ThreadCpuMs() - prepare_before;

  Board b;
  b.prepare_ms = prepare_ms;
  ComputerSearch search;
  ComputerFinish finish;
  const Clock::time_point start = Clock::now();
  const double cpu_before = ThreadCpuMs();
  BeginComputerPlay(g, search);
  RunComputerPlay(g, search, &finish);
  b.cpu_ms = ThreadCpuMs() - cpu_before;
  b.total_ms = Ms(Clock::now() - start);
  b.longest_gap_ms = Ms(finish.longest_gap);
  EndSearch(search);
  tables = g.computer.pattern_cache;
  b.solved = IsSolved(g.round.play, g.round.goal);
  b.finished = search.cycle_found;
  b.moves = search.replayed_moves + finish.moves;
  b.finish_moves = finish.moves;
  b.finish_ms = Ms(finish.planning);
  b.longest_slice_ms = Ms(finish.longest_slice);
  b.first_move_ms = Ms(finish.first_move);
  b.search_steps = search.steps;
  return b;
}

// The search alone once more on the same round, every state it is in
// recorded: how many of the moves it showed came after its state first came
// round again, when it could no longer reach the goal.
int64_t MovesShownAfterTheFirstRepeat(int16_t n, bool random_goal, uint64_t seed) {
  ScriptedBackend backend;
  Console con(backend, ConsoleOptions{{}, seed});
  StartConsole(backend, con);
  GameState g(con);
  SetUpAsARound(g, n, random_goal);
  ComputerSearch search;
  BeginComputerPlay(g, search);
  std::unordered_set<std::string> seen;
  int64_t shown_at_repeat = -1;
  while (!search.stop_requested && !search.cycle_found) {
    std::string state;
    for (const SearchBranch* b : {&search.branch_1, &search.branch_2}) {
      state.append(reinterpret_cast<const char*>(&b->board.cells[1]),
                   static_cast<std::size_t>(n * n) * sizeof(int16_t));
      state.push_back(static_cast<char>(b->forbidden_direction));
    }
    if (!seen.insert(std::move(state)).second && shown_at_repeat < 0)
      shown_at_repeat = search.replayed_moves;
    ComputerPlayStep(g, search);
  }
  EndSearch(search);
  return shown_at_repeat < 0 ? 0 : search.replayed_moves - shown_at_repeat;
}

template <typename T>
T Median(std::vector<T> v) {
  if (v.empty()) return T{};
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
template <typename T>
T Max(const std::vector<T>& v) {
  return v.empty() ? T{} : *std::max_element(v.begin(), v.end());
}

uint64_t SeedOf(int16_t n, bool random_goal, int board) {
  return uint64_t{1'000'003} * static_cast<uint64_t>(n) +
         uint64_t{2} * static_cast<uint64_t>(board) + (random_goal ? 1u : 0u);
}

// One row of the table: every board of one size and goal kind.
std::string Row(int16_t n, bool random_goal, int boards, bool wait_tables) {
  auto tables = std::make_shared<PatternCache>(PatternCache::kDefaultLimit, true);
  const double process_cpu_before = ProcessCpuMs();
  const double thread_cpu_before = ThreadCpuMs();
  int solved = 0, finished = 0;
  std::vector<int64_t> moves;
  std::vector<double> cpu, gap_later, prepare;
  double gap_first = -1;
  std::vector<int> cycled;
  for (int i = 0; i < boards; ++i) {
    // With --wait-tables, the later F6s come once the tables are built (a
    // player who looked at the board for some seconds first).
    if (i == 1 && wait_tables)
      while (tables->Building()) usleep(10'000);
    const Board b = PlayOne(n, random_goal, SeedOf(n, random_goal, i), tables);
    solved += b.solved ? 1 : 0;
    if (b.solved && b.finished) ++finished;
    moves.push_back(b.moves);
    cpu.push_back(b.cpu_ms);
    prepare.push_back(b.prepare_ms);
    if (b.finished) {
      cycled.push_back(i);
      if (gap_first < 0)
        gap_first = b.longest_gap_ms;
      else
        gap_later.push_back(b.longest_gap_ms);
    }
  }
  // The tables' thread: what the process spent beyond the game's thread.
  while (tables->Building()) usleep(10'000);
  const double ahead_cpu =
      (ProcessCpuMs() - process_cpu_before) - (ThreadCpuMs() - thread_cpu_before);
  const std::size_t table_bytes = tables->bytes();
  const long peak_kib = PeakResidentKiB();  // before the second pass, which records states
  std::vector<int64_t> after_repeat;
  after_repeat.reserve(cycled.size());
  for (int i : cycled)
    after_repeat.push_back(
        MovesShownAfterTheFirstRepeat(n, random_goal, SeedOf(n, random_goal, i)));
  std::sort(gap_later.begin(), gap_later.end());
  const double gap_later_p99 =
      gap_later.empty() ? 0
                        : gap_later[std::min(gap_later.size() - 1, gap_later.size() * 99 / 100)];
  char row[512];
  std::snprintf(
      row, sizeof row,
      "| %d | %s | %d/%d | %d | %lld / %lld | %lld / %lld | %.1f ms | %.1f / %.1f ms | "
      "%.1f / %.1f ms | %.0f ms | %.0f ms | %.1f MiB (tables %.1f MiB) |\n",
      n, random_goal ? "random" : "usual", solved, boards, finished,
      static_cast<long long>(Median(moves)), static_cast<long long>(Max(moves)),
      static_cast<long long>(Median(after_repeat)), static_cast<long long>(Max(after_repeat)),
      gap_first, gap_later_p99, Max(gap_later), Median(cpu), Max(cpu), Max(prepare), ahead_cpu,
      static_cast<double>(peak_kib) / 1024.0, static_cast<double>(table_bytes) / (1 << 20));
  return row;
}

}  // namespace
}  // namespace zq

int main(int argc, char** argv) {
  int boards = 200;
  zq::bench::SizeRange sizes;
  int jobs = 4;
  bool wait_tables = false;
  if (const auto end = zq::bench::ParseOptions(
          argc, argv,
          "usage: f6_figures [--boards 200] [--sizes 3-10] [--jobs 4] [--wait-tables]\n"
          "  F6 on the game's own rounds, each size and goal kind in a process of its own;\n"
          "  --wait-tables presses F6 only once the finish's tables are built.\n",
          {{"--boards", &boards},
           {"--sizes", &sizes},
           {"--jobs", &jobs},
           {"--wait-tables", &wait_tables}}))
    return *end;
  const int first = sizes.first, last = sizes.last;
  std::printf(
      "%d boards per row, F6 at once after each set-up, no pause between moves. Still: the "
      "longest time the board stood still in the finish (from the cycle to the first "
      "finishing move, or between two), wall clock; the first F6 of the row (as of a run) and "
      "the later ones (99th percentile / max). CPU: the game's thread per F6, and in the set-up "
      "of a round; the tables' thread for the whole row.\n\n"
      "| N | goal | solved by F6 | finished after a cycle | moves median / max | moves the "
      "search showed after its state first repeated, median / max | still, first F6 | "
      "still, later F6s | CPU per F6, median / max | set-up's 3 x 3 table, CPU max | tables' "
      "thread CPU | peak resident |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|\n",
      boards);
  std::fflush(stdout);

  struct Job {
    int16_t n;
    bool random_goal;
    pid_t pid = -1;
    int fd = -1;
  };
  std::vector<Job> all;
  for (int n = first; n <= last; ++n)
    for (bool random_goal : {false, true}) all.push_back({static_cast<int16_t>(n), random_goal});
  // Rows are printed in order; up to `jobs` of them are worked out at once.
  std::size_t started = 0;
  auto start_one = [&] {
    Job& job = all[started++];
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    job.pid = fork();
    if (job.pid == 0) {
      close(fds[0]);
      const std::string row = zq::Row(job.n, job.random_goal, boards, wait_tables);
      if (write(fds[1], row.data(), row.size()) != static_cast<ssize_t>(row.size())) _exit(1);
      _exit(0);
    }
    close(fds[1]);
    job.fd = fds[0];
  };
  for (std::size_t done = 0; done < all.size(); ++done) {
    while (started < all.size() && started < done + static_cast<std::size_t>(jobs)) start_one();
    Job& job = all[done];
    std::string row;
    char buf[512];
    for (ssize_t got; (got = read(job.fd, buf, sizeof buf)) > 0;)
      row.append(buf, static_cast<std::size_t>(got));
    close(job.fd);
    int status = 0;
    waitpid(job.pid, &status, 0);
    if (row.empty()) row = "| " + std::to_string(job.n) + " | (failed) |\n";
    std::fputs(row.c_str(), stdout);
    std::fflush(stdout);
  }
  return 0;
}
