// zanquilo-window: the game in its own window.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/sdl/window_backend.h"
#include "game/game.h"

int main(int argc, char** argv) {
  std::string error;
  auto backend = zq::WindowBackend::Create(error);
  if (!backend) {
    std::fprintf(stderr, "zanquilo-window: %s\n", error.c_str());
    return 1;
  }
  zq::ConsoleOptions options;
  options.arguments.assign(argv + 1, argv + argc);
  // A fixed seed makes a run repeatable (used by the end-to-end tests).
  if (const char* seed = std::getenv("ZANQUILO_SEED"))
    options.seed = std::strtoull(seed, nullptr, 10);
  zq::Console con(*backend, options);
  int code = 0;
  try {
    code = zq::RunGame(con);
  } catch (const zq::ProgramExit& exit) {
    code = exit.code;
  }
  backend->Finish(con.Screen(), code);
  return code;
}
