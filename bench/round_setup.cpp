// Time to set up a round (goal, scramble with its key polls, the playfield
// drawn behind a wipe) on the scripted console, whose pauses take no time:
// what is left is the game's own work.
#include <benchmark/benchmark.h>

#include "backends/scripted/scripted_backend.h"
#include "console/console.h"
#include "game/game.h"
#include "game/round.h"

namespace {

void BM_SetUpRound(benchmark::State& state) {
  const auto n = static_cast<int16_t>(state.range(0));
  const char pattern = state.range(1) ? 'R' : 'U';
  zq::ScriptedBackend backend;
  backend.SetLinger(1'000'000'000'000);
  zq::Console con(backend, zq::ConsoleOptions{{"nosound"}, 1});
  zq::GameState g(con);
  zq::InitGame(g);
  zq::ReadCommandLine(con, g.settings);
  for (auto _ : state) {
    zq::SetUpRound(g, zq::RoundChoice{n, pattern});
    benchmark::DoNotOptimize(g.round.play);
  }
  state.counters["polls_per_round"] = benchmark::Counter(static_cast<double>(backend.PollCount()) /
                                                         static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SetUpRound)->ArgsProduct({{3, 6, 10}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
