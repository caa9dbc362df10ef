#include "console/program.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "console/cp437.h"

namespace zq {

std::string ScreenLines(const TextScreen& screen, bool ascii) {
  std::string text;
  for (int row = 1; row <= screen.Height(); ++row) {
    std::string line;
    for (int column = 1; column <= screen.Width(); ++column) {
      const char32_t c = Cp437ToUnicode(screen.At(column, row).ch);
      if (!ascii) {
        AppendUtf8(line, c);
      } else {
        line.push_back(c < 0x80 ? static_cast<char>(c) : '?');
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) text += line + "\n";
  }
  return text;
}

int RunConsoleProgram(Backend& backend, std::vector<std::string> arguments, GameMain game,
                      std::FILE* out, std::optional<uint64_t> seed) {
  ConsoleOptions options;
  options.arguments = std::move(arguments);
  if (seed) {
    options.seed = *seed;
  } else if (const char* given = std::getenv("ZANQUILO_SEED")) {
    options.seed = std::strtoull(given, nullptr, 10);
  }
  Console con(backend, options);
  int code = 0;
  bool ended_by_itself = false;
  try {
    code = game(con);
    ended_by_itself = true;
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  backend.Finish(con.Screen(), code);
  if (ended_by_itself && out != nullptr) {
    // Written in the user's character set, as the terminal shows it.
    std::setlocale(LC_CTYPE, "");
    const bool ascii = std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0;
    std::fputs(ScreenLines(con.Screen(), ascii).c_str(), out);
    std::fflush(out);
  }
  return code;
}

}  // namespace zq
