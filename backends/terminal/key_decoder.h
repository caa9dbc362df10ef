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
  // A control sequence or string begun (ESC [, ESC O, ESC ], ESC P, ESC _,
  // ESC ^, ESC X, a mouse report's prefix) waits this long for its rest: no
  // key sends a prefix alone, and a slow link may pause anywhere in one.
  // Past it the bytes held are dropped, and what then comes of the same
  // sequence, up to its end, is dropped with them: a cut sequence never
  // reads as keys, however late its rest.
  static constexpr Millis kSequenceDelay = 5000;
  // No key or report is near this long: a longer control sequence or
  // string is dropped as it arrives, so a flood is neither held without
  // end nor read as keys.
  static constexpr size_t kLongestSequence = 128;
  static constexpr size_t kLongestString = 4096;

  explicit KeyDecoder(std::vector<KeySequence> sequences);

  // Bytes read from the terminal at time `now`.
  void Feed(std::string_view bytes, Millis now);
  // The next key or click, or nothing while the bytes held could still
  // become part of a longer sequence (until kEscapeDelay after the last of
  // them came for a lone Esc, kSequenceDelay for a sequence begun).
  // Control sequences, strings and escape sequences nobody knows, text
  // outside code page 437 and mouse reports other than a left-button press
  // on the text screen give nothing: they never read as Esc followed by
  // letters.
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
  // Once the terminal reports keys in the kitty keyboard protocol, its Esc
  // key is CSI 27 u: a lone ESC byte is only ever a sequence's beginning,
  // and waits for its rest as any other.
  void SetKeyboardProtocol(bool on) { keyboard_protocol_ = on; }

  // The terminal's answers to the program's queries, seen among the input:
  // its keyboard protocol flags (CSI ? flags u), asked for before and so
  // answered before its primary device attributes (CSI ? ... c).
  bool KeyboardFlagsAnswered() const { return keyboard_flags_answered_; }
  bool DeviceAttributesAnswered() const { return device_attributes_answered_; }

 private:
  // What the bytes held at the front wait for: nothing, a lone Esc's (or a
  // character's) short delay, or a sequence's long one.
  enum class Hold { kNone, kShort, kLong };
  // The rest of a sequence cut off or too long, dropped as it comes.
  enum class Rest { kNone, kEscape, kControl, kString, kMouseBytes };

  // The next input from the bytes held, the last of which came `waited`
  // ago: what could still grow waits until its delay has passed.
  std::optional<Input> Take(Millis waited);
  // The sequence at the front of the bytes held (pending_[0] is ESC): a
  // key, nothing (dropped, or `held` when it waits for more).
  std::optional<Input> TakeEscape(Millis waited, bool& held);
  // Drops the rest of a cut sequence from the front; false when it waits.
  bool DropRest(Millis waited);
  Hold HoldAtFront() const;
  std::optional<KeyEvent> Character(char32_t c) const;
  // A mouse report at the start of the bytes held: its length (0 while
  // incomplete) and the click it is, if any.
  size_t MouseReport(std::optional<Click>& click);
  std::optional<Click> CellAt(int x, int y) const;
  // A complete control sequence no key table names: a key of the kitty
  // protocol or of xterm's modified forms, an answer, or nothing.
  std::optional<KeyEvent> ControlSequenceKey(std::string_view sequence);
  void Drop(size_t n);

  std::vector<KeySequence> sequences_;
  std::string pending_;
  std::deque<Input> ready_;  // decoded from bytes that timed out
  MouseCoordinates mouse_ = MouseCoordinates::kBytes;
  ScreenLayout layout_;
  Millis last_arrival_ = 0;
  Rest rest_ = Rest::kNone;
  // Mouse report bytes still to drop; for a string, 1 when its last byte
  // dropped was an ESC, which a backslash makes ST; for a control
  // sequence, 1 when only its ESC [ was, which ESC [ [ may continue.
  int rest_count_ = 0;
  bool single_byte_ = false;
  bool keyboard_protocol_ = false;
  bool keyboard_flags_answered_ = false;
  bool device_attributes_answered_ = false;
  std::array<char32_t, 128> high_{};
};

}  // namespace zq::terminal
