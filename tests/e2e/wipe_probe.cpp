// Measuring tool for bench/presentation_figures.sh (not a test): runs each
// screen wipe, and one celebration of a praise text, on the terminal back end
// and reports its wall time against the sum of its pauses, which it takes
// from the same run on the scripted console's virtual clock, and the bytes
// written to the terminal, read from the typescript that `script -f` keeps.
//
// Usage: wipe_probe RESULT_FILE TYPESCRIPT
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "backends/scripted/scripted_backend.h"
#include "backends/terminal/terminal_backend.h"
#include "console/console.h"
#include "console/screen_services.h"
#include "game/game.h"
#include "game/game_state.h"
#include "presentation/wipes.h"

namespace {

constexpr uint64_t kSeed = 1;
using Clock = std::chrono::steady_clock;

// The same starting point for every item: a black 40-column screen, the
// random source freshly seeded, so the scripted run draws the same pauses.
void Prepare(zq::GameState& g) {
  g.con.SeedRandom();
  g.con.SetTextMode(zq::TextMode::k40Columns);
  zq::HideCursor(g.con);
  g.progress.field_colour = 9;
  g.progress.praise_used = {};
}

// Milliseconds of pauses in one run of `item`, on the virtual clock.
int64_t PauseSum(const std::function<void(zq::GameState&)>& item, bool sound) {
  zq::ScriptedBackend backend;
  zq::Console con(backend, zq::ConsoleOptions{{}, kSeed});
  zq::GameState g(con);
  g.settings.sound_on = sound;
  Prepare(g);
  const zq::Millis start = backend.Now();
  item(g);
  return backend.Now() - start;
}

uintmax_t Size(const std::string& path) {
  std::error_code ec;
  const uintmax_t n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

// Long enough for `script` to have logged everything written so far.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wipe_probe RESULT_FILE TYPESCRIPT\n");
    return 2;
  }
  const std::string typescript = argv[2];
  std::ofstream out(argv[1]);

  struct Item {
    std::string name;
    std::function<void(zq::GameState&)> run;
  };
  std::vector<Item> items;
  items.reserve(zq::kWipeEffects.size() + 1);  // the five and the celebration
  for (zq::WipeKind kind : zq::kWipeEffects)
    items.push_back(
        {"wipe kind " + std::to_string(static_cast<int>(kind)), [kind](zq::GameState& g) {
           zq::Wipe(g.con, g.progress.fill_string, g.progress.field_colour, kind,
                    g.settings.sound_on);
         }});
  items.push_back({"celebration", [](zq::GameState& g) {
                     // Celebrate writes over a playfield, whose title row it clears.
                     zq::Wipe(g.con, g.progress.fill_string, g.progress.field_colour,
                              zq::WipeKind::kFromCentre, false);
                     zq::Celebrate(g, 15, 1);
                   }});

  std::string error;
  auto backend = zq::TerminalBackend::Create(error);
  if (!backend) {
    out << "error: " << error << "\n";
    return 1;
  }
  zq::Console con(*backend, zq::ConsoleOptions{{}, kSeed});
  zq::GameState g(con);
  int code = 0;
  try {
    for (bool sound : {false, true}) {
      for (const Item& item : items) {
        g.settings.sound_on = sound;
        int64_t pauses = PauseSum(item.run, sound);
        std::string praise;
        if (item.name == "celebration") {
          // Its set-up wipe is not part of the figure.
          pauses -= PauseSum(
              [](zq::GameState& s) {
                zq::Wipe(s.con, s.progress.fill_string, 9, zq::WipeKind::kFromCentre, false);
              },
              sound);
        }
        Prepare(g);
        con.Present();
        if (item.name == "celebration") {
          zq::Wipe(g.con, g.progress.fill_string, g.progress.field_colour,
                   zq::WipeKind::kFromCentre, false);
          con.Present();
        }
        Settle();
        const uintmax_t bytes_before = Size(typescript);
        const auto start = Clock::now();
        if (item.name == "celebration")
          zq::Celebrate(g, 15, 1);
        else
          item.run(g);
        con.Present();
        const auto end = Clock::now();
        Settle();
        const uintmax_t bytes = Size(typescript) - bytes_before;
        if (item.name == "celebration") {
          for (const char ch : con.Screen().RowText(2))
            if (static_cast<uint8_t>(ch) != 0xDB) praise.push_back(ch);
        }
        const double wall = std::chrono::duration<double, std::milli>(end - start).count();
        char line[256];
        std::snprintf(line, sizeof line,
                      "%-12s sound %-3s pauses %5lld ms  wall %7.1f ms  ratio %.3f  bytes %7ju",
                      item.name.c_str(), sound ? "on" : "off", static_cast<long long>(pauses), wall,
                      pauses > 0 ? wall / static_cast<double>(pauses) : 0.0, bytes);
        out << line;
        if (!praise.empty()) out << "  text \"" << praise << "\"";
        out << "\n";
      }
    }
  } catch (const zq::ProgramExit& exit) {
    code = exit.code;
  }
  backend->Finish(con.Screen(), code);
  return code;
}
