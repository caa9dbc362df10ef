// The frame of every program around a game on a back end (the terminal, the
// window, the page): the command line and the seed into the console, the
// game, the back end given back, and the game's last screen left on
// standard output for the user to read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/console.h"
#include "console/text_screen.h"

namespace zq {

using GameMain = int (*)(Console& con);

// Runs `game` on a console over `backend` with the command-line words
// (argv[1..]); returns the exit code. The random seed is `seed`, else
// ZANQUILO_SEED's, else the time of day's. When the game ends by itself, its
// last screen's non-blank rows are written to `out` (unless null: the page
// shows them itself) after the back end's Finish (the farewell, or the
// apology on a monochrome display); after Ctrl-C, a terminating signal or a
// closed window nothing is.
int RunConsoleProgram(Backend& backend, std::vector<std::string> arguments, GameMain game,
                      std::FILE* out = stdout, std::optional<uint64_t> seed = std::nullopt);

// A screen's non-blank rows, trailing blanks dropped, one line each: in
// UTF-8, or with `ascii` (a locale without it) '?' for what ASCII lacks.
std::string ScreenLines(const TextScreen& screen, bool ascii);

}  // namespace zq
