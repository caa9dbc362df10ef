// The one harness of the console-level tests: the scripted back end (a
// virtual clock, a script of timed keys, a record of frames and tones) with
// a console over it, and on top of that a game state for the game's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "backends/scripted/scripted_backend.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/board.h"
#include "display/playfield.h"
#include "game/game.h"
#include "game/game_state.h"
#include "support/boards.h"

namespace zq::testing {

// A console on the scripted back end, with a fixed seed.
struct ScriptedConsole {
  explicit ScriptedConsole(std::vector<std::string> args = {}, uint64_t seed = 7)
      : con(backend, ConsoleOptions{std::move(args), seed}) {}

  // As a screen under test begins: the random source seeded, the text mode
  // set, every frame kept.
  ScriptedConsole& Start(TextMode mode) {
    con.SeedRandom();
    con.SetTextMode(mode);
    backend.RecordFrames(true);
    return *this;
  }
  // A script that never runs out: for tests that call a procedure directly.
  ScriptedConsole& Endless() {
    backend.SetLinger(1'000'000'000'000);
    return *this;
  }
  // Marks every cell so that a test can tell painted or blanked cells from
  // the ones left alone.
  void FillScreen(uint8_t ch, uint8_t attr) {
    TextScreen& s = con.Screen();
    for (int i = 0; i < s.Width() * s.Height(); ++i) s.PutCell(i, Cell{ch, attr});
  }
  const TextScreen& Screen() const { return con.Screen(); }

  ScriptedBackend backend;
  Console con;
};

// A screen of `mode` started with `seed`, for the drawing tests.
struct ScreenRig : ScriptedConsole {
  explicit ScreenRig(uint64_t seed = 1, TextMode mode = TextMode::k40Columns)
      : ScriptedConsole({}, seed) {
    Start(mode);
  }
};

// A game state on the scripted console, for the game's tests.
struct Harness : ScriptedConsole {
  explicit Harness(std::vector<std::string> args = {}, uint64_t seed = 7)
      : ScriptedConsole(std::move(args), seed), g(con) {
    backend.SetLinger(1000);
  }

  // Runs the main program until it ends or the script is used up.
  // Returns the exit code, or nothing when the script ran out first.
  std::optional<int> Run() {
    try {
      return RunGame(g);
    } catch (const ScriptEnded&) {
      return std::nullopt;
    }
  }

  // Prepares the state as start-up would, without running the start screen.
  void Init() {
    InitGame(g);
    ReadCommandLine(con, g.settings);
  }

  // A round of size n set up and drawn as the game does it.
  void SetUpBoard(int16_t n, char pattern = 'U');

  GameState g;
};

// Answers the first start screen: no instructions, level, pattern, confirm.
// The intro of the first start screen takes 3.5 s of virtual time.
inline void AnswerFirstStart(ScriptedBackend& b, char level, char pattern = 'U') {
  b.Key('n', 3600)
      .Key(static_cast<uint8_t>(level), 100)
      .Key(static_cast<uint8_t>(pattern), 100)
      .Key('y', 100);
}

// Row text between two 1-based columns, inclusive.
inline std::string Slice(const TextScreen& s, int row, int from, int to) {
  return s.RowText(row).substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

// The playfield as a screen shows it. A cell's two columns: its number
// right-aligned (" 7", "42") or the blank's blocks.
std::string ShownAt(const TextScreen& s, const BoardLayout& layout, int16_t cell);
// The foreground colour of a cell's number (its units digit).
int ForegroundAt(const TextScreen& s, const BoardLayout& layout, int16_t cell);
// The number in each cell, the blank (no digits there) as N*N.
std::vector<int16_t> ShownBoard(const TextScreen& s, const BoardLayout& layout);

}  // namespace zq::testing
