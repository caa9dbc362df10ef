// Speed of the computer player's search: one step (two goal tests, eight
// trial moves with their distances, the picks, the branch moves and any
// replay, unpaced) and the scoring of one branch alone, the plain way and the
// search's way, per board size.
#include <benchmark/benchmark.h>

#include <limits>

#include "backends/scripted/scripted_backend.h"
#include "console/console.h"
#include "display/playfield.h"
#include "game/computer_play.h"
#include "game/game_state.h"
#include "game/round.h"
#include "solver/move_queue.h"
#include "solver/two_branch_search.h"

namespace zq {
namespace {

// A headless game on a scripted console whose clock never moves.
struct Headless {
  explicit Headless(int16_t n) {
    backend.SetLinger(std::numeric_limits<Millis>::max() / 4);
    con.SeedRandom();
    con.SetTextMode(TextMode::k40Columns);
    g.round.size = n;
    g.settings.replay_delay = 0;
    g.round.layout = ComputeBoardOrigin(g.round.size);
    ResetBoard(g.round.goal, g.round.size);
  }
  void NewRound() {
    ResetBoard(g.round.play, g.round.size);
    g.round.last_direction = ScrambleBoard(
        g.con, g.round.layout, g.round.play,
        static_cast<int32_t>(g.round.size) * g.round.size * g.round.size * g.round.size, false);
  }
  ScriptedBackend backend;
  Console con{backend, ConsoleOptions{{}, 4242}};
  GameState g{con};
};

void BM_SearchStep(benchmark::State& state) {
  Headless h(static_cast<int16_t>(state.range(0)));
  h.NewRound();
  ComputerSearch search;
  BeginComputerPlay(h.g, search);
  int64_t rounds = 1;
  int64_t cycles = 0;
  for (auto _ : state) {
    ComputerPlayStep(h.g, search);
    // A board caught in a cycle steps no more: go on with a fresh one.
    if (search.stop_requested || search.cycle_found) {
      state.PauseTiming();
      if (search.cycle_found) ++cycles;
      EndSearch(search);
      h.NewRound();
      BeginComputerPlay(h.g, search);
      ++rounds;
      state.ResumeTiming();
    }
  }
  EndSearch(search);
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["rounds"] = static_cast<double>(rounds);
  state.counters["cycles"] = static_cast<double>(cycles);
}
BENCHMARK(BM_SearchStep)->DenseRange(3, 10);

void BM_ScoreMoves(benchmark::State& state) {
  Headless h(static_cast<int16_t>(state.range(0)));
  h.NewRound();
  ScoreTable table{};
  for (auto _ : state) {
    ScoreMoves(table, 1, h.g.round.play, h.g.round.goal, kNoDirection);
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_ScoreMoves)->DenseRange(3, 10);

// The search's own scoring of one branch: table reads from a known distance.
void BM_ScoreMovesFast(benchmark::State& state) {
  Headless h(static_cast<int16_t>(state.range(0)));
  h.NewRound();
  SearchTables tables;
  BuildSearchTables(h.g.round.goal, tables);
  const int16_t distance = ManhattanDistance(h.g.round.play, h.g.round.goal);
  ScoreTable table{};
  for (auto _ : state) {
    ScoreMovesFast(tables, table, 1, h.g.round.play, kNoDirection, distance);
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_ScoreMovesFast)->DenseRange(3, 10);

}  // namespace
}  // namespace zq

BENCHMARK_MAIN();
