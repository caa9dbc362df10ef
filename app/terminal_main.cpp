// zanquilo: the game in this terminal.
#include <cstdio>
#include <string>

#include "backends/terminal/terminal_backend.h"
#include "console/program.h"
#include "game/game.h"
#include "program_info.h"

int main(int argc, char** argv) {
  if (auto code = zq::AnswerInfoRequest("zanquilo", "in this terminal", argc, argv)) return *code;
  std::string error;
  auto backend = zq::TerminalBackend::Create(error);
  if (!backend) {
    std::fprintf(stderr, "zanquilo: %s\n", error.c_str());
    return 1;
  }
  return zq::RunConsoleProgram(*backend, {argv + 1, argv + argc},
                               [](zq::Console& con) { return zq::RunGame(con); });
}
