// A game state on the scripted console, for the presentation tests.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/scripted/scripted_backend.h"
#include "game/game_state.h"

namespace zq::testing {

struct Rig {
  explicit Rig(uint64_t seed = 1, int mode = 1) : con(backend, ConsoleOptions{{}, seed}), g(con) {
    con.SeedRandom();
    con.SetTextMode(mode);
    backend.RecordFrames(true);
  }

  // Marks every cell so that a test can tell painted or blanked cells from
  // the ones left alone.
  void FillScreen(uint8_t ch, uint8_t attr) {
    TextScreen& s = con.Screen();
    for (int i = 0; i < s.Width() * s.Height(); ++i) s.PutCell(i, Cell{ch, attr});
  }

  ScriptedBackend backend;
  Console con;
  GameState g;
};

}  // namespace zq::testing
