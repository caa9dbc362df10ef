// The terminal's input, decoded: the bytes a terminal sends (UTF-8 text,
// escape sequences of its keys, a lone Esc, mouse reports) with the time
// they arrived, turned into the PC's keys and clicks on text cells. Pure: no
// terminal, no curses, no clock of its own, so it is tested as a table of
// byte strings.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "backends/terminal/terminal_mapping.h"
#include "console/backend.h"

namespace zq::terminal {

// A byte sequence a key sends, and the PC key it is.
struct KeySequence {
  std::string bytes;
  KeyEvent key;
};

// A terminfo key capability and the PC key it stands for.
struct KeyCapability {
  const char* name;
  KeyEvent key;
};
// Every key capability the PC has a key for: the cursor keys (shifted ones
// give the same codes on the PC), F1-F24 (Shift-F1..F12 as xterm reports
// them), the editing keys, the keypad's corners and centre, Shift-Tab, keypad
// Enter and Backspace.
std::span<const KeyCapability> KeyCapabilities();

// The sequences a terminal's keys send: what its terminfo description says
// (`lookup` gives a capability's string, empty when it has none), then the
// sequences terminals send when TERM does not match them (a vt100
// description on an xterm, a linux console, rxvt), and the keypad in
// application mode (ESC O p .. ESC O y for 0 .. 9, which few descriptions
// know). The first sequence for some bytes wins.
std::vector<KeySequence> KeySequencesOf(const std::function<std::string(const char*)>& lookup);

// What the decoder makes of the input: a key, or a left-button press on a
// text cell.
using Input = std::variant<KeyEvent, Click>;

// How the terminal reports the mouse. SGR (1006: ESC [ < b ; x ; y M) is
// told apart by its form and always read; the older form, ESC [ M and three
// bytes, carries the coordinates either as bytes (X10) or as UTF-8
// characters (1005), depending on what the program asked for.
enum class MouseCoordinates { kBytes, kUtf8 };

class KeyDecoder {
 public:
  // An Esc with nothing after it for this long is the Esc key.
  static constexpr Millis kEscapeDelay = 25;
  // A mouse report's prefix (ESC [ < or ESC [ M) waits this long for its
  // rest: no key sends it, and a slow link may pause in the middle of a
  // report, whose digits must not become keys.
  static constexpr Millis kMouseReportDelay = 2000;

  explicit KeyDecoder(std::vector<KeySequence> sequences);

  // Bytes read from the terminal at time `now`.
  void Feed(std::string_view bytes, Millis now);
  // The next key or click, or nothing while the bytes held could still
  // become part of a longer sequence (until kEscapeDelay after the last of
  // them came, kMouseReportDelay for a mouse report). Sequences nobody
  // knows, incomplete ones, text outside code page 437 and mouse reports
  // other than a left-button press on the text screen give nothing: they
  // never read as Esc followed by letters.
  std::optional<Input> Next(Millis now);
  // When the bytes held time out, if any are held.
  std::optional<Millis> Deadline() const;
  bool Empty() const { return pending_.empty() && ready_.empty(); }

  // For locales other than UTF-8: the character each byte 0x80-0xFF stands
  // for (0 = none). Without it, input is UTF-8.
  void SetSingleByteCharset(const std::array<char32_t, 128>& high);
  void SetMouseCoordinates(MouseCoordinates coordinates) { mouse_ = coordinates; }
  // Where the text screen is, to find the cell a click is on.
  void SetLayout(const ScreenLayout& layout) { layout_ = layout; }

 private:
  // The next input from the bytes held, the last of which came `waited`
  // ago: what could still grow waits until its delay has passed.
  std::optional<Input> Take(Millis waited);
  bool MouseReportHeld() const;
  std::optional<KeyEvent> Character(char32_t c) const;
  // A mouse report at the start of the bytes held: its length (0 while
  // incomplete) and the click it is, if any.
  size_t MouseReport(std::optional<Click>& click);
  std::optional<Click> CellAt(int x, int y) const;
  void Drop(size_t n);

  std::vector<KeySequence> sequences_;
  std::string pending_;
  std::deque<Input> ready_;  // decoded from bytes that timed out
  MouseCoordinates mouse_ = MouseCoordinates::kBytes;
  ScreenLayout layout_;
  Millis last_arrival_ = 0;
  bool overlong_ = false;  // dropping the rest of an overlong sequence
  bool single_byte_ = false;
  std::array<char32_t, 128> high_{};
};

}  // namespace zq::terminal
