// Test-only program: zanquilo-window with a log of its drawing, for the
// figures script. Runs the game exactly as the window program does and
// writes to STATS_FILE, every 250 ms, "<steady ms> <frames drawn>", and at
// the end "first_frame_realtime_ns <n>".
//   window_probe STATS_FILE [NoSound] [Practice]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backends/sdl/window_backend.h"
#include "console/console.h"
#include "game/game.h"

namespace {

// Forwards everything to the window and notes its frame count as it goes.
class LoggingBackend final : public zq::Backend {
 public:
  LoggingBackend(zq::WindowBackend& window, std::FILE* log) : window_(window), log_(log) {}

  void Present(const zq::TextScreen& screen) override {
    window_.Present(screen);
    Note();
  }
  std::optional<zq::KeyEvent> PollKey() override {
    Note();
    return window_.PollKey();
  }
  std::optional<zq::KeyEvent> WaitKey() override { return window_.WaitKey(); }
  zq::Millis Now() override { return window_.Now(); }
  void SleepUntil(zq::Millis t) override {
    window_.SleepUntil(t);
    Note();
  }
  void Speaker(int frequency, zq::Millis at) override { window_.Speaker(frequency, at); }
  bool IsColourDisplay() override { return window_.IsColourDisplay(); }
  std::optional<zq::Click> TakeClick() override { return window_.TakeClick(); }
  bool TakeBreak() override { return window_.TakeBreak(); }
  std::optional<int> PendingTermination() override { return window_.PendingTermination(); }
  void Finish(const zq::TextScreen& screen, int code) override {
    if (auto first = window_.FirstFrameAt()) {
      const auto since_first = std::chrono::milliseconds(window_.Now() - *first);
      const auto realtime = std::chrono::system_clock::now() - since_first;
      std::fprintf(log_, "first_frame_realtime_ns %lld\n",
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              realtime.time_since_epoch())
                                              .count()));
    }
    std::fflush(log_);
    window_.Finish(screen, code);
  }

 private:
  void Note() {
    const zq::Millis now = window_.Now();
    if (now - last_note_ < 250) return;
    last_note_ = now;
    std::fprintf(log_, "%lld %llu\n", static_cast<long long>(now),
                 static_cast<unsigned long long>(window_.FramesDrawn()));
    std::fflush(log_);
  }

  zq::WindowBackend& window_;
  std::FILE* log_;
  zq::Millis last_note_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_probe STATS_FILE [game parameters]\n");
    return 2;
  }
  std::FILE* log = std::fopen(argv[1], "w");
  if (log == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  std::string error;
  auto window = zq::WindowBackend::Create(error);
  if (!window) {
    std::fprintf(stderr, "window_probe: %s\n", error.c_str());
    return 1;
  }
  LoggingBackend backend(*window, log);
  zq::ConsoleOptions options;
  options.arguments.assign(argv + 2, argv + argc);
  if (const char* seed = std::getenv("ZANQUILO_SEED"))
    options.seed = std::strtoull(seed, nullptr, 10);
  zq::Console con(backend, options);
  int code = 0;
  try {
    code = zq::RunGame(con);
  } catch (const zq::ProgramExit& exit) {
    code = exit.code;
  }
  backend.Finish(con.Screen(), code);
  std::fclose(log);
  return code;
}
