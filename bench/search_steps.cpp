// A fixed amount of the computer player's work, for counting instructions,
// which unlike time does not move with the load of a shared machine: STEPS
// passes of computer play (no pause between replayed moves) on one 10 x 10
// board scrambled as a round is set up. The cost of a step is the count for
// STEPS less the count for 0, over STEPS:
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null build/bench/search_steps 100000
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null build/bench/search_steps 0
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "backends/scripted/scripted_backend.h"
#include "console/console.h"
#include "display/playfield.h"
#include "game/computer_play.h"
#include "game/game_state.h"
#include "game/round.h"

int main(int argc, char** argv) {
  const long steps = argc > 1 ? std::atol(argv[1]) : 100'000;
  zq::ScriptedBackend backend;
  backend.SetLinger(std::numeric_limits<zq::Millis>::max() / 4);
  zq::Console con{backend, zq::ConsoleOptions{{}, 4242}};
  zq::GameState g{con};
  con.SeedRandom();
  con.SetTextMode(zq::TextMode::k40Columns);
  g.round.size = 10;
  g.settings.replay_delay = 0;
  g.round.layout = zq::ComputeBoardOrigin(g.round.size);
  zq::ResetBoard(g.round.goal, g.round.size);
  zq::ResetBoard(g.round.play, g.round.size);
  g.round.last_direction = zq::ScrambleBoard(g.con, g.round.layout, g.round.play, 10'000, false);
  zq::ComputerSearch search;
  zq::BeginComputerPlay(g, search);
  long done = 0;
  for (; done < steps && !search.stop_requested && !search.cycle_found; ++done)
    zq::ComputerPlayStep(g, search);
  zq::EndSearch(search);
  std::printf("%ld steps, %lld moves replayed\n", done,
              static_cast<long long>(search.replayed_moves));
  return 0;
}
