// Test-only program for the terminal back end: draws known 80- and
// 40-column screens through it and reports the keys it reads, so that the
// end-to-end scripts can check what tmux shows and receives.
//
//   console_probe screen80|screen40|clicks|bytes|idle|animate|paced|pause
//
// ZQ_PROBE_LOG names a file that gets "pid N", "display N", one line per key
// ("27", "0 59" for an extended key), one per click taken in mode clicks
// ("click COLUMN ROW") and the figures of the timing modes.
// 'q' ends an interactive mode with exit code 0 and a farewell line.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backends/terminal/terminal_backend.h"
#include "console/console.h"
#include "console/program.h"

namespace {

class Log {
 public:
  Log() {
    if (const char* path = std::getenv("ZQ_PROBE_LOG")) file_ = std::fopen(path, "a");
  }
  ~Log() {
    if (file_) std::fclose(file_);
  }
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  void Line(const std::string& text) {
    if (!file_) return;
    std::fprintf(file_, "%s\n", text.c_str());
    std::fflush(file_);
  }

 private:
  std::FILE* file_ = nullptr;
};

void Put(zq::Console& con, int column, int row, const std::string& text, int fg, int bg) {
  con.MoveCursor(column, row);
  con.SetForeground(fg);
  con.SetBackground(bg);
  con.WriteText(text);
}

// 80 columns: a title, the 16 foregrounds, the 8 backgrounds, frames,
// blocks, letters outside ASCII and the last cell of the screen.
void DrawScreen80(zq::Console& con) {
  con.SetTextMode(zq::TextMode::k80Columns);
  Put(con, 1, 1, "PROBE80", 15, 1);
  for (int i = 0; i < 16; ++i) Put(con, 1 + i, 2, std::string(1, static_cast<char>('A' + i)), i, 0);
  for (int i = 0; i < 8; ++i) Put(con, 1 + i, 3, std::string(1, static_cast<char>('a' + i)), 15, i);
  Put(con, 1, 4, "\xDA\xC4\xC2\xC4\xBF \xC9\xCD\xBB", 7, 0);
  Put(con, 10, 4, "\xDB\xDB\xDB", 4, 0);
  Put(con, 1, 5, "\x9A\x82 \xE3 \xAB", 14, 0);
  con.Screen().PutCell(80 * 25 - 1, zq::Cell{'Z', 10});  // writing there would scroll
  Put(con, 1, 24, "keys:", 7, 0);
  con.MoveCursor(10, 20);
}

// 40 columns: a piece of board with " 7" and "42", a blank of blocks, a
// double frame and the last column.
void DrawScreen40(zq::Console& con) {
  con.SetTextMode(zq::TextMode::k40Columns);
  con.Screen().SetCursorVisible(false);
  Put(con, 1, 1, "PROBE40", 14, 1);
  Put(con, 16, 9, "\xDA\xC4\xC4\xC2\xC4\xC4\xBF", 15, 1);
  Put(con, 16, 10, "\xB3", 15, 1);
  Put(con, 17, 10, " 7", 14, 1);
  Put(con, 19, 10, "\xB3", 15, 1);
  Put(con, 20, 10, "42", 14, 1);
  Put(con, 22, 10, "\xB3", 15, 1);
  Put(con, 16, 11, "\xC0\xC4\xC4\xC1\xC4\xC4\xD9", 15, 1);
  Put(con, 16, 13, "\xDB\xDB\xDB\xDB", 1, 0);
  Put(con, 16, 15, "\xC9\xCD\xBB", 14, 0);
  Put(con, 40, 20, "X", 12, 0);
  con.Screen().PutCell(40 * 25 - 1, zq::Cell{0xDB, 2});
  Put(con, 1, 24, "keys:", 7, 0);
}

std::string Status(zq::Console& con) {
  return "display " + std::to_string(static_cast<int>(con.DisplayMode())) + " colour " +
         (con.GetBackend().IsColourDisplay() ? "1" : "0");
}

int Interactive(zq::Console& con, Log& log, bool wide, bool bytes_mode) {
  if (wide) {
    DrawScreen40(con);
  } else {
    DrawScreen80(con);
  }
  log.Line("ready");
  for (;;) {
    const uint8_t key = con.GetKey();
    std::string text = std::to_string(key);
    if (key == 0) text += " " + std::to_string(con.GetKey());
    if (key == 'q') break;
    if (bytes_mode && key == 'x') {
      // Two cells change: "42" takes the hint's colour.
      Put(con, 20, 10, "42", 12, 1);
      con.KeyWaiting();  // presents
      log.Line("changed");
      continue;
    }
    log.Line(text);
    if (!bytes_mode) {
      const int saved_fg = con.Screen().Foreground();
      Put(con, 7, 24, text + "        ", 15, 0);
      con.SetForeground(saved_fg);
    }
  }
  con.SetTextMode(zq::TextMode::k80Columns);
  con.WriteText("Thanks for playing Zanquilo.");
  con.NewLine();
  return 0;
}

double CpuMillis() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

int Run(zq::Console& con, Log& log, const std::string& mode) {
  log.Line(Status(con));
  if (con.DisplayMode() == zq::TextMode::kMonochrome) {
    con.ClearScreen();
    con.WriteText("probe: monochrome display (mode 7)");
    con.NewLine();
    return 0;
  }
  if (mode == "screen80") return Interactive(con, log, false, false);
  if (mode == "screen40") return Interactive(con, log, true, false);
  if (mode == "bytes") return Interactive(con, log, true, true);
  if (mode == "clicks") {
    // The 40-column screen, taking clicks as the playfield does: polling
    // for them and for keys.
    DrawScreen40(con);
    con.AcceptClicks(true);
    log.Line("ready");
    for (;;) {
      while (auto click = con.TakeClick())
        log.Line("click " + std::to_string(click->column) + " " + std::to_string(click->row));
      if (con.KeyWaiting()) {
        const uint8_t key = con.GetKey();
        if (key == 'q') break;
        log.Line(key == 0 ? "0 " + std::to_string(con.GetKey()) : std::to_string(key));
      }
      con.Pause(20);
    }
    con.SetTextMode(zq::TextMode::k80Columns);
    return 0;
  }
  using Clock = std::chrono::steady_clock;
  if (mode == "idle") {
    DrawScreen40(con);
    const double cpu0 = CpuMillis();
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(10)) {
      con.Pause(20);
      con.KeyWaiting();
    }
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    log.Line("idle cpu_ms " + std::to_string(CpuMillis() - cpu0) + " wall_ms " +
             std::to_string(wall.count()));
    return 0;
  }
  if (mode == "animate") {
    // Pauses and no key reads for 30 s, as an animation runs.
    DrawScreen40(con);
    log.Line("ready");
    for (int i = 0; i < 1500; ++i) con.Pause(20);
    return 0;
  }
  if (mode == "paced") {
    // As computer play shows its moves: a move, its pause, a key check. A key
    // is logged with the move whose pause it came in; Esc ends.
    DrawScreen40(con);
    log.Line("ready");
    for (int move = 1; move <= 60; ++move) {
      Put(con, 20, 10, std::to_string(move % 100), 14, 1);
      con.Present();
      log.Line("move " + std::to_string(move));
      con.Pause(1000);
      if (!con.KeyWaiting()) continue;
      const uint8_t key = con.GetKey();
      log.Line("key " + std::to_string(key) + " after move " + std::to_string(move));
      if (key == 27) break;
    }
    return 0;
  }
  if (mode == "pause") {
    DrawScreen40(con);
    const auto start = Clock::now();
    for (int i = 0; i < 100; ++i) con.Pause(20);
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    log.Line("pause100 wall_ms " + std::to_string(wall.count() / 1000.0));
    return 0;
  }
  log.Line("unknown mode " + mode);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto backend = zq::TerminalBackend::Create(error);
  if (!backend) {
    std::fprintf(stderr, "console_probe: %s\n", error.c_str());
    return 1;
  }
  Log log;
  log.Line("pid " + std::to_string(getpid()));
  zq::ConsoleOptions options;
  zq::Console con(*backend, options);
  int code = 0;
  bool ended_by_itself = false;
  try {
    code = Run(con, log, argc > 1 ? argv[1] : "screen80");
    ended_by_itself = true;
  } catch (const zq::ProgramExit& exit) {
    code = exit.code;
  }
  log.Line("exit " + std::to_string(code));
  backend->Finish(con.Screen(), code);
  // As the programs do: the last screen's lines after a normal end.
  if (ended_by_itself) std::fputs(zq::ScreenLines(con.Screen(), false).c_str(), stdout);
  return code;
}
