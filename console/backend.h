// The one small interface every back end (terminal, window, scripted)
// implements. The console platform turns it into the PC's operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/text_screen.h"

namespace zq {

using Millis = int64_t;

// One key as the PC keyboard gives it: a character code, or (extended) the
// scan code of an arrow or function key, which the console hands out as 0
// followed by the scan code.
struct KeyEvent {
  bool extended = false;
  uint8_t code = 0;
  bool operator==(const KeyEvent&) const = default;
};
// An ordinary key by its code, an extended one by its scan code
// (console/keys.h names both).
constexpr KeyEvent PlainKey(uint8_t code) { return KeyEvent{false, code}; }
constexpr KeyEvent ScanKey(uint8_t scan) { return KeyEvent{true, scan}; }

// A press of the left mouse button on a cell of the text screen, 1-based
// (column, row) of the current mode's screen.
struct Click {
  int column = 0;
  int row = 0;
  bool operator==(const Click&) const = default;
};

// The most keys, and the most clicks, a back end that queues them holds:
// a player who gets this far ahead of the game has lost track anyway.
inline constexpr size_t kMaxQueuedInputs = 64;

class Backend {
 public:
  virtual ~Backend() = default;

  // Makes the screen visible. Cheap when nothing changed.
  virtual void Present(const TextScreen& screen) = 0;
  // A key if one waits, without blocking.
  virtual std::optional<KeyEvent> PollKey() = 0;
  // Blocks without burning CPU until a key arrives; may return nothing when
  // woken by a signal, so that the console can act on it.
  virtual std::optional<KeyEvent> WaitKey() = 0;
  // Monotonic milliseconds.
  virtual Millis Now() = 0;
  virtual void SleepUntil(Millis t) = 0;
  // Speaker event: frequency in Hz, or 0 for off, stamped with console time.
  virtual void Speaker(int frequency, Millis at) = 0;
  // The colour-or-monochrome test that stands in for the video mode byte.
  virtual bool IsColourDisplay() = 0;
  // The oldest left-button press not yet taken, queued as input is read;
  // other buttons and the wheel are never reported. A click is never a key.
  // Back ends without a mouse have none.
  virtual std::optional<Click> TakeClick() { return std::nullopt; }

  // Ctrl-C (the Ctrl-Break) was pressed; taking it clears it.
  virtual bool TakeBreak() { return false; }
  // A signal asks the program to end now with this exit code (SIGTERM, ...).
  virtual std::optional<int> PendingTermination() { return std::nullopt; }
  // Called once when the program ends, with the last screen and exit code:
  // gives the terminal, window or audio device back. It prints nothing; the
  // program writes the last screen's lines afterwards (console/program.h).
  virtual void Finish(const TextScreen& /*final_screen*/, int /*exit_code*/) {}
};

}  // namespace zq
