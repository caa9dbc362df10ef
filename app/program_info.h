// What both programs answer before they open a terminal or a window: --help
// and --version, as users and packaging tools expect of a Linux program.
// Nothing else is looked at here; the game takes its own two words and
// ignores every other one.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

namespace zq {

#ifndef ZQ_VERSION
#error "the build defines ZQ_VERSION from the project's version"
#endif

// The exit code when an argument is --help or --version (the first of them
// counts), after printing the answer to `out`; nothing when the game is to
// start. `where` finishes the usage's first line: "in this terminal".
inline std::optional<int> AnswerInfoRequest(std::string_view program, std::string_view where,
                                            int argc, char** argv, std::FILE* out = stdout) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--version") {
      std::fprintf(out, "%.*s %s\n", static_cast<int>(program.size()), program.data(), ZQ_VERSION);
      return 0;
    }
    if (word == "--help") {
      std::fprintf(out,
                   "Usage: %.*s [NoSound] [Practice]\n"
                   "Zanquilo, a sliding-number puzzle with chaos, %.*s.\n"
                   "\n"
                   "  NoSound    start with the sound off (F3 switches it during play)\n"
                   "  Practice   start in practice mode: chaos never strikes (F4 switches it)\n"
                   "  --help     show this and exit\n"
                   "  --version  show the version and exit\n"
                   "\n"
                   "The two words may be in any case; any other word is ignored.\n"
                   "F1 and F2 in the game show its keys and rules; see also zanquilo(6).\n",
                   static_cast<int>(program.size()), program.data(), static_cast<int>(where.size()),
                   where.data());
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace zq
