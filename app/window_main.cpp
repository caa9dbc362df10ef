// zanquilo-window: the game in its own window.
#include <csignal>
#include <cstdio>
#include <string>

#include "backends/sdl/window_backend.h"
#include "console/program.h"
#include "game/game.h"
#include "program_info.h"

int main(int argc, char** argv) {
  if (auto code = zq::AnswerInfoRequest("zanquilo-window", "in a window of its own", argc, argv))
    return *code;
  // A write to a display whose connection another program killed would end
  // the program by SIGPIPE, silently; ignored, the write fails and the
  // display's own error path ends it with its line and status 1.
  std::signal(SIGPIPE, SIG_IGN);
  std::string error;
  auto backend = zq::WindowBackend::Create(error);
  if (!backend) {
    std::fprintf(stderr, "zanquilo-window: %s\n", error.c_str());
    return 1;
  }
  return zq::RunConsoleProgram(*backend, {argv + 1, argv + argc},
                               [](zq::Console& con) { return zq::RunGame(con); });
}
