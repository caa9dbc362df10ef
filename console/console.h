// The PC's console operations over a text screen, a back end and a seeded
// random source. Game code calls only these (and the screen services).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/random.h"
#include "console/text_screen.h"

namespace zq {

// Thrown to end the program from wherever the console notices it must
// (Ctrl-Break, a terminating signal, the end of a test script). The main
// program catches it; game code never does.
struct ProgramExit {
  int code;
};

struct ConsoleOptions {
  std::vector<std::string> arguments;  // argv[1..]
  std::optional<uint64_t> seed;        // fixed seed instead of the time of day
};

class Console {
 public:
  Console(Backend& backend, const ConsoleOptions& options);

  // --- screen ---
  void SetTextMode(TextMode mode);
  void ClearScreen();
  void MoveCursor(int column, int row);
  void SetForeground(int colour);
  void SetBackground(int colour);
  void WriteText(std::string_view text);
  void WriteChar(uint8_t ch);
  void WriteNumber(int32_t value, int width);
  void NewLine();

  // --- keyboard ---
  bool KeyWaiting();
  uint8_t GetKey();
  static uint8_t ToUpper(uint8_t ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 32) : ch;
  }

  // --- mouse ---
  // Clicks reach the game only while it says it takes them (on the
  // playfield, while the player plays); any other time they are dropped,
  // and so are those made before it said so. They never come as keys.
  void AcceptClicks(bool on);
  // The next left-button press on a text cell, while clicks are accepted.
  // A game that takes clicks polls for them, as it polls KeyWaiting: GetKey
  // waits for a key only.
  std::optional<Click> TakeClick();

  // --- time and speaker ---
  void Pause(int milliseconds);
  void SpeakerOn(int frequency);
  void SpeakerOff();

  // --- random source ---
  void SeedRandom();
  int RandomBelow(int n);

  // --- command line ---
  int ArgumentCount() const { return static_cast<int>(arguments_.size()); }
  std::string Argument(int index) const;  // 1-based; "" outside the range

  void DisableBreakCheck() {}  // the console always notices Ctrl-C itself
  TextMode DisplayMode();      // kMonochrome on a monochrome display

  // For the screen services and tests: the text memory itself.
  TextScreen& Screen() { return screen_; }
  const TextScreen& Screen() const { return screen_; }
  // Present without waiting (used before the program ends).
  void Present() { PresentNow(); }

  // When the screen is shown. Frames no one could see are not sent: while
  // the game only polls the keyboard or pauses briefly, the screen is
  // presented at most once per display refresh; before a pause of
  // kLongPause or more and before waiting for a key, always.
  static constexpr Millis kRefreshInterval = 16;  // a display at 60 Hz
  static constexpr int kLongPause = 10;
  Backend& GetBackend() { return backend_; }
  // The point in time the next timed event starts from (see Pause).
  Millis ScheduleNow();

 private:
  void CheckExit(bool text_write_or_key_read);
  void PresentNow();
  void PresentSoon();
  std::optional<KeyEvent> Peek();
  void DropClicks();

  Backend& backend_;
  TextScreen screen_;
  Random random_;
  std::optional<uint64_t> fixed_seed_;
  std::vector<std::string> arguments_;
  std::optional<KeyEvent> lookahead_;
  std::optional<uint8_t> pending_scan_;
  Millis last_deadline_ = -1'000'000;
  Millis last_present_ = -1'000'000;
  bool accepting_clicks_ = false;
};

}  // namespace zq
