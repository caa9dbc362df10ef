#include "backends/terminal/key_decoder.h"

#include <algorithm>

#include "console/cp437.h"
#include "console/keys.h"

namespace zq::terminal {

namespace {

constexpr uint8_t kEsc = 0x1B;

constexpr KeyEvent Plain(uint8_t code) { return PlainKey(code); }
constexpr KeyEvent Scan(uint8_t code) { return ScanKey(code); }

constexpr KeyCapability kKeyCapabilities[] = {
    // The cursor keys; shifted ones give the same scan codes on the PC.
    {"kcuu1", Scan(kScanUp)},
    {"kri", Scan(kScanUp)},
    {"kcud1", Scan(kScanDown)},
    {"kind", Scan(kScanDown)},
    {"kcub1", Scan(kScanLeft)},
    {"kLFT", Scan(kScanLeft)},
    {"kcuf1", Scan(kScanRight)},
    {"kRIT", Scan(kScanRight)},
    // F1-F12, and Shift with them: terminals in xterm's tradition report
    // Shift-F1..F12 as F13..F24.
    {"kf1", Scan(kScanF1)},
    {"kf2", Scan(kScanF2)},
    {"kf3", Scan(kScanF3)},
    {"kf4", Scan(kScanF4)},
    {"kf5", Scan(kScanF5)},
    {"kf6", Scan(kScanF6)},
    {"kf7", Scan(kScanF7)},
    {"kf8", Scan(kScanF8)},
    {"kf9", Scan(kScanF9)},
    {"kf10", Scan(kScanF10)},
    {"kf11", Scan(kScanF11)},
    {"kf12", Scan(kScanF12)},
    {"kf13", Scan(FunctionKeyScan(1, true))},
    {"kf14", Scan(FunctionKeyScan(2, true))},
    {"kf15", Scan(FunctionKeyScan(3, true))},
    {"kf16", Scan(FunctionKeyScan(4, true))},
    {"kf17", Scan(FunctionKeyScan(5, true))},
    {"kf18", Scan(FunctionKeyScan(6, true))},
    {"kf19", Scan(FunctionKeyScan(7, true))},
    {"kf20", Scan(FunctionKeyScan(8, true))},
    {"kf21", Scan(FunctionKeyScan(9, true))},
    {"kf22", Scan(FunctionKeyScan(10, true))},
    {"kf23", Scan(kScanShiftF11)},
    {"kf24", Scan(kScanShiftF12)},
    // The editing keys and the keypad's corners and centre.
    {"khome", Scan(kScanHome)},
    {"kHOM", Scan(kScanHome)},
    {"ka1", Scan(kScanHome)},
    {"kfnd", Scan(kScanHome)},  // what some descriptions call ESC [ 1 ~
    {"kend", Scan(kScanEnd)},
    {"kEND", Scan(kScanEnd)},
    {"kc1", Scan(kScanEnd)},
    {"kslt", Scan(kScanEnd)},  // ESC [ 4 ~ on the same descriptions
    {"kpp", Scan(kScanPageUp)},
    {"kPRV", Scan(kScanPageUp)},
    {"ka3", Scan(kScanPageUp)},
    {"knp", Scan(kScanPageDown)},
    {"kNXT", Scan(kScanPageDown)},
    {"kc3", Scan(kScanPageDown)},
    {"kb2", Scan(kScanKeypadCentre)},
    {"kich1", Scan(kScanInsert)},
    {"kIC", Scan(kScanInsert)},
    {"kdch1", Scan(kScanDelete)},
    {"kDC", Scan(kScanDelete)},
    {"kcbt", Scan(kScanShiftTab)},
    {"kent", Plain(kKeyReturn)},
    {"kbs", Plain(kKeyBackspace)},
};

// Sequences that terminals send when the terminal description in TERM does
// not match them.
const KeySequence kFallbackKeys[] = {
    {"\033[A", Scan(kScanUp)},           {"\033[B", Scan(kScanDown)},
    {"\033[C", Scan(kScanRight)},        {"\033[D", Scan(kScanLeft)},
    {"\033OA", Scan(kScanUp)},           {"\033OB", Scan(kScanDown)},
    {"\033OC", Scan(kScanRight)},        {"\033OD", Scan(kScanLeft)},
    {"\033[H", Scan(kScanHome)},         {"\033[F", Scan(kScanEnd)},
    {"\033OH", Scan(kScanHome)},         {"\033OF", Scan(kScanEnd)},
    {"\033[1~", Scan(kScanHome)},        {"\033[4~", Scan(kScanEnd)},
    {"\033[7~", Scan(kScanHome)},        {"\033[8~", Scan(kScanEnd)},
    {"\033[2~", Scan(kScanInsert)},      {"\033[3~", Scan(kScanDelete)},
    {"\033[5~", Scan(kScanPageUp)},      {"\033[6~", Scan(kScanPageDown)},
    {"\033[E", Scan(kScanKeypadCentre)}, {"\033OE", Scan(kScanKeypadCentre)},
    {"\033[G", Scan(kScanKeypadCentre)}, {"\033OM", Plain(kKeyReturn)},
    {"\033OP", Scan(kScanF1)},           {"\033OQ", Scan(kScanF2)},
    {"\033OR", Scan(kScanF3)},           {"\033OS", Scan(kScanF4)},
    {"\033[11~", Scan(kScanF1)},         {"\033[12~", Scan(kScanF2)},
    {"\033[13~", Scan(kScanF3)},         {"\033[14~", Scan(kScanF4)},
    {"\033[[A", Scan(kScanF1)},          {"\033[[B", Scan(kScanF2)},
    {"\033[[C", Scan(kScanF3)},          {"\033[[D", Scan(kScanF4)},
    {"\033[[E", Scan(kScanF5)},          {"\033[15~", Scan(kScanF5)},
    {"\033[17~", Scan(kScanF6)},         {"\033[18~", Scan(kScanF7)},
    {"\033[19~", Scan(kScanF8)},         {"\033[20~", Scan(kScanF9)},
    {"\033[21~", Scan(kScanF10)},        {"\033[23~", Scan(kScanF11)},
    {"\033[24~", Scan(kScanF12)},        {"\033[Z", Scan(kScanShiftTab)},
};

// ESC O <final> from the keypad in application mode (VT100, xterm): the
// characters its keys are labelled with, as the PC's keypad gives them.
const KeySequence kKeypadKeys[] = {
    {"\033Op", Plain('0')}, {"\033Oq", Plain('1')}, {"\033Or", Plain('2')}, {"\033Os", Plain('3')},
    {"\033Ot", Plain('4')}, {"\033Ou", Plain('5')}, {"\033Ov", Plain('6')}, {"\033Ow", Plain('7')},
    {"\033Ox", Plain('8')}, {"\033Oy", Plain('9')}, {"\033Ok", Plain('+')}, {"\033Om", Plain('-')},
    {"\033Oj", Plain('*')}, {"\033Oo", Plain('/')}, {"\033On", Plain('.')}, {"\033Ol", Plain(',')},
    {"\033OX", Plain('=')},
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

constexpr uint8_t kBel = 0x07;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;
constexpr uint8_t kDel = 0x7F;

bool IsParameterByte(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediateByte(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
// ESC ], ESC P, ESC _, ESC ^ and ESC X: OSC, DCS, APC, PM and SOS.
bool IsStringIntroducer(char c) { return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X'; }

// Where a control sequence, string or report at the start of some bytes
// ends. `length` is 0 while it is incomplete; `broken` when a byte outside
// its syntax ended it, which is then not part of it; `overlong` when it
// passed its bound, at `length`.
struct Extent {
  size_t length = 0;
  bool broken = false;
  bool overlong = false;
};

// ESC [ or ESC O, then parameter and intermediate bytes up to a final byte.
// (A parameter byte after an intermediate one makes the sequence invalid,
// not longer: it still ends at its final byte.) SS3 is read the same way,
// for the modifier parameters old xterms put in it.
Extent ControlSequenceAt(std::string_view text) {
  for (size_t i = 2; i < text.size(); ++i) {
    if (i == KeyDecoder::kLongestSequence) return {i, true, true};
    const auto b = static_cast<uint8_t>(text[i]);
    if (IsParameterByte(b) || IsIntermediateByte(b)) continue;
    if (IsFinalByte(b)) return {i + 1, false, false};
    return {i, true, false};
  }
  return {};
}

// A string up to BEL or ST (ESC \); CAN and SUB cancel it. Other controls,
// DEL and an ESC that does not begin ST cannot be in a string: it is broken
// there, and they are read on their own (a Return or Esc the user typed).
Extent StringAt(std::string_view text) {
  for (size_t i = 2; i < text.size(); ++i) {
    if (i == KeyDecoder::kLongestString) return {i, true, true};
    const auto b = static_cast<uint8_t>(text[i]);
    if (b == kBel || b == kCan || b == kSub) return {i + 1, false, false};
    if (b == kEsc) {
      if (i + 1 == text.size()) return {};
      if (text[i + 1] == '\\') return {i + 2, false, false};
      return {i, true, false};
    }
    if (b < 0x20 || b == kDel) return {i, true, false};
  }
  return {};
}

// Mouse reports: ESC [ M and three bytes (X10) or three characters in
// UTF-8 (1005); ESC [ < b ; x ; y, then M for a press or m for a release
// (SGR, 1006).
constexpr std::string_view kMouseReport = "\033[M";
constexpr std::string_view kSgrMouseReport = "\033[<";
// The linux console's F1-F5: ESC [ [ and a letter, which the grammar alone
// would end after the second [.
constexpr std::string_view kLinuxFunctionKey = "\033[[";

// Button bits of a report: the low two bits are the button (3: released),
// then shift, meta, control, motion, the wheel and the extra buttons.
constexpr int kButtonBits = 0x03;
constexpr int kModifierBits = 0x04 | 0x08 | 0x10;
constexpr int kMotionBit = 0x20;
constexpr int kWheelOrExtraBits = 0x40 | 0x80;

bool IsLeftPress(int buttons) {
  return (buttons & kButtonBits) == 0 && (buttons & (kMotionBit | kWheelOrExtraBits)) == 0;
}

// The numeric fields of a control sequence's parameters: up to three
// fields split by ';', each of up to three parts split by ':' (the kitty
// protocol's key;modifiers:event;text form). Nothing for anything else.
struct Fields {
  int value[3][3] = {};
  bool present[3][3] = {};
};
std::optional<Fields> FieldsOf(std::string_view params) {
  Fields fields;
  size_t field = 0;
  size_t part = 0;
  for (const char c : params) {
    if (c == ';') {
      if (++field == 3) return std::nullopt;
      part = 0;
    } else if (c == ':') {
      if (++part == 3) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      int& v = fields.value[field][part];
      v = std::min(v * 10 + (c - '0'), 10'000'000);
      fields.present[field][part] = true;
    } else {
      return std::nullopt;
    }
  }
  return fields;
}

// The modifiers as the kitty protocol and xterm number them: one more than
// the bits.
constexpr int kShiftBit = 1;
constexpr int kCtrlBit = 4;

// The key of ESC [ n ~ in the VT220's numbering, as xterm and kitty send it.
std::optional<KeyEvent> TildeKey(int n, bool shift) {
  switch (n) {
    case 1:
    case 7:
      return Scan(kScanHome);
    case 4:
    case 8:
      return Scan(kScanEnd);
    case 2:
      return Scan(kScanInsert);
    case 3:
      return Scan(kScanDelete);
    case 5:
      return Scan(kScanPageUp);
    case 6:
      return Scan(kScanPageDown);
    default:
      break;
  }
  // F1-F12: 11-15, 17-21, 23-24.
  constexpr int kFunctionNumbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int f = 1; f <= 12; ++f)
    if (kFunctionNumbers[f - 1] == n) return Scan(FunctionKeyScan(f, shift));
  return std::nullopt;
}

// The key of ESC [ 1 ; m <letter> (or ESC [ <letter>): a scan code, or for
// P Q S the function key of that number (Shift counts there; R is
// handled apart, where a cursor report shares its form).
struct LetterScan {
  char final;
  uint8_t scan;
  int function;  // 0 = none
};
constexpr LetterScan kLetterKeys[] = {{'A', kScanUp, 0},
                                      {'B', kScanDown, 0},
                                      {'C', kScanRight, 0},
                                      {'D', kScanLeft, 0},
                                      {'E', kScanKeypadCentre, 0},
                                      {'F', kScanEnd, 0},
                                      {'H', kScanHome, 0},
                                      {'P', 0, 1},
                                      {'Q', 0, 2},
                                      {'S', 0, 4},
                                      {'Z', kScanShiftTab, 0}};

std::optional<KeyEvent> LetterKey(char final, bool shift) {
  for (const LetterScan& k : kLetterKeys) {
    if (k.final != final) continue;
    return Scan(k.function ? FunctionKeyScan(k.function, shift) : k.scan);
  }
  return std::nullopt;
}

// The kitty protocol's numbers for keys that send no text (its private-use
// code points), from ESCAPE (57344) to KP_BEGIN (57427); 0 = none of ours.
struct FunctionalKey {
  bool extended;
  uint8_t code;
};
constexpr int kFirstFunctional = 57344;
constexpr FunctionalKey kFunctionalKeys[] = {
    {false, kKeyEsc},
    {false, kKeyReturn},
    {false, kKeyTab},
    {false, kKeyBackspace},
    {true, kScanInsert},
    {true, kScanDelete},
    {true, kScanLeft},
    {true, kScanRight},
    {true, kScanUp},
    {true, kScanDown},
    {true, kScanPageUp},
    {true, kScanPageDown},
    {true, kScanHome},
    {true, kScanEnd},
    // Caps, scroll and num lock, print screen, pause, menu.
    {false, 0},
    {false, 0},
    {false, 0},
    {false, 0},
    {false, 0},
    {false, 0},
    // F1-F12, then F13-F24: Shift-F1..F12 in xterm's tradition.
    {true, kScanF1},
    {true, kScanF2},
    {true, kScanF3},
    {true, kScanF4},
    {true, kScanF5},
    {true, kScanF6},
    {true, kScanF7},
    {true, kScanF8},
    {true, kScanF9},
    {true, kScanF10},
    {true, kScanF11},
    {true, kScanF12},
    {true, FunctionKeyScan(1, true)},
    {true, FunctionKeyScan(2, true)},
    {true, FunctionKeyScan(3, true)},
    {true, FunctionKeyScan(4, true)},
    {true, FunctionKeyScan(5, true)},
    {true, FunctionKeyScan(6, true)},
    {true, FunctionKeyScan(7, true)},
    {true, FunctionKeyScan(8, true)},
    {true, FunctionKeyScan(9, true)},
    {true, FunctionKeyScan(10, true)},
    {true, kScanShiftF11},
    {true, kScanShiftF12},
    // F25-F35.
    {false, 0},
    {false, 0},
    {false, 0},
    {false, 0},
    {false, 0},
    {false, 0},
    {false, 0},
    {false, 0},
    {false, 0},
    {false, 0},
    {false, 0},
    // The keypad with Num Lock: its characters, as the PC's gives them.
    {false, '0'},
    {false, '1'},
    {false, '2'},
    {false, '3'},
    {false, '4'},
    {false, '5'},
    {false, '6'},
    {false, '7'},
    {false, '8'},
    {false, '9'},
    {false, '.'},
    {false, '/'},
    {false, '*'},
    {false, '-'},
    {false, '+'},
    {false, kKeyReturn},
    {false, '='},
    {false, ','},
    // Without it: the cursor and editing keys, and the centre.
    {true, kScanLeft},
    {true, kScanRight},
    {true, kScanUp},
    {true, kScanDown},
    {true, kScanPageUp},
    {true, kScanPageDown},
    {true, kScanHome},
    {true, kScanEnd},
    {true, kScanInsert},
    {true, kScanDelete},
    {true, kScanKeypadCentre},
};
static_assert(std::size(kFunctionalKeys) == 57427 - kFirstFunctional + 1);

}  // namespace

std::span<const KeyCapability> KeyCapabilities() { return kKeyCapabilities; }

std::vector<KeySequence> KeySequencesOf(const std::function<std::string(const char*)>& lookup) {
  std::vector<KeySequence> sequences;
  auto add = [&sequences](const std::string& bytes, KeyEvent key) {
    // Only escape sequences: single bytes are characters, decoded as such.
    if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != kEsc) return;
    for (const KeySequence& known : sequences)
      if (known.bytes == bytes) return;
    sequences.push_back(KeySequence{bytes, key});
  };
  for (const KeyCapability& cap : kKeyCapabilities) add(lookup(cap.name), cap.key);
  for (const KeySequence& k : kFallbackKeys) add(k.bytes, k.key);
  for (const KeySequence& k : kKeypadKeys) add(k.bytes, k.key);
  return sequences;
}

KeyDecoder::KeyDecoder(std::vector<KeySequence> sequences) : sequences_(std::move(sequences)) {}

void KeyDecoder::Feed(std::string_view bytes, Millis now) {
  if (bytes.empty()) return;
  // Bytes held past their time out are what they are, whatever comes now.
  if (now - last_arrival_ >= kEscapeDelay) {
    while (auto key = Take(now - last_arrival_)) ready_.push_back(*key);
  }
  pending_.append(bytes);
  last_arrival_ = now;
}

std::optional<Millis> KeyDecoder::Deadline() const {
  switch (HoldAtFront()) {
    case Hold::kNone:
      return std::nullopt;
    case Hold::kShort:
      return last_arrival_ + kEscapeDelay;
    case Hold::kLong:
      return last_arrival_ + kSequenceDelay;
  }
  return std::nullopt;
}

KeyDecoder::Hold KeyDecoder::HoldAtFront() const {
  if (pending_.empty()) return Hold::kNone;
  const auto lead = static_cast<uint8_t>(pending_[0]);
  // Only what Take stopped at is held: an ESC that may begin ST, or the
  // rest of a character cut short.
  if (rest_ != Rest::kNone) return Hold::kShort;
  if (lead != kEsc) return Hold::kShort;  // a character cut short in UTF-8
  if (pending_.size() == 1) return keyboard_protocol_ ? Hold::kLong : Hold::kShort;
  const char second = pending_[1];
  bool incomplete = false;
  if (StartsWith(pending_, kMouseReport)) {
    incomplete = true;  // a whole one would have been taken
  } else if (StartsWith(pending_, kLinuxFunctionKey)) {
    incomplete = pending_.size() < 4;
  } else if (second == '[' || second == 'O') {
    incomplete = ControlSequenceAt(pending_).length == 0;
  } else if (IsStringIntroducer(second)) {
    incomplete = StringAt(pending_).length == 0;
  }
  return incomplete ? Hold::kLong : Hold::kShort;
}

void KeyDecoder::SetSingleByteCharset(const std::array<char32_t, 128>& high) {
  single_byte_ = true;
  high_ = high;
}

void KeyDecoder::Drop(size_t n) { pending_.erase(0, std::min(n, pending_.size())); }

std::optional<Click> KeyDecoder::CellAt(int x, int y) const {
  if (!layout_.shown) return std::nullopt;
  const int column_offset = x - 1 - layout_.left;
  const int row = y - layout_.top;
  if (column_offset < 0 || row < 1 || row > kScreenRows) return std::nullopt;
  // 40-column screens: two terminal columns for a cell.
  const int column = (layout_.wide ? column_offset / 2 : column_offset) + 1;
  if (column > layout_.width) return std::nullopt;
  return Click{column, row};
}

size_t KeyDecoder::MouseReport(std::optional<Click>& click) {
  // ESC [ M: three values, each 32 more than it says.
  size_t at = kMouseReport.size();
  int values[3] = {0, 0, 0};
  for (int& value : values) {
    if (at >= pending_.size()) return 0;
    const auto lead = static_cast<uint8_t>(pending_[at]);
    size_t length = 1;
    value = lead;
    if (mouse_ == MouseCoordinates::kUtf8 && lead >= 0x80) {
      const Utf8Character character = DecodeUtf8(std::string_view(pending_).substr(at));
      if (character.length == 0) return 0;
      length = character.length;
      // Not a character: the byte stands for itself, as a terminal that
      // sends bytes would mean it.
      if (character.code_point) value = static_cast<int>(*character.code_point);
    }
    value -= 32;
    at += length;
  }
  if (IsLeftPress(values[0] & ~kModifierBits)) click = CellAt(values[1], values[2]);
  return at;
}

std::optional<KeyEvent> KeyDecoder::Character(char32_t c) const {
  if (c == 0) return std::nullopt;             // NUL would read as an extended-key prefix
  if (c == '\n') return Plain(kKeyReturn);     // Return, where the terminal sends LF
  if (c == 0x7F) return Plain(kKeyBackspace);  // the Backspace key of most terminals
  if (c < 0x80) return Plain(static_cast<uint8_t>(c));
  if (auto cp = UnicodeToCp437(c)) return Plain(*cp);
  return std::nullopt;
}

std::optional<KeyEvent> KeyDecoder::ControlSequenceKey(std::string_view sequence) {
  const char final = sequence.back();
  std::string_view params = sequence.substr(2, sequence.size() - 3);
  if (!params.empty() && params[0] == '?') {
    // Answers to the program's queries; never keys. A terminal answers in
    // order: flags that come after the device attributes are not its
    // answer (another program's output, say) and switch nothing on.
    if (sequence[1] == '[' && final == 'u' && !device_attributes_answered_)
      keyboard_flags_answered_ = true;
    if (sequence[1] == '[' && final == 'c') device_attributes_answered_ = true;
    return std::nullopt;
  }
  const std::optional<Fields> fields = FieldsOf(params);
  if (!fields) return std::nullopt;
  const int n = fields->value[0][0];
  const int modifiers = fields->present[1][0] ? std::max(fields->value[1][0] - 1, 0) : 0;
  // A release (the protocol's event type 3), if a terminal sends one.
  if (fields->present[1][1] && fields->value[1][1] == 3) return std::nullopt;
  const bool shift = (modifiers & kShiftBit) != 0;
  const bool ctrl = (modifiers & kCtrlBit) != 0;
  if (final == '~') return sequence[1] == '[' ? TildeKey(n, shift) : std::nullopt;
  if (final == 'R') {
    // F3 as kitty sends it. With parameters the same form is a cursor
    // position report (row ; column), which only the protocol's keys
    // outweigh.
    if (!fields->present[0][0] && !fields->present[1][0]) return Scan(kScanF3);
    if (keyboard_protocol_ && n == 1 && fields->present[1][0])
      return Scan(FunctionKeyScan(3, shift));
    return std::nullopt;
  }
  if (final != 'u') {
    // ESC [ 1 ; m <letter>: the key whatever the modifiers (as the PC gives
    // a shifted arrow the arrow's code).
    if (fields->present[0][0] && n != 1) return std::nullopt;
    return LetterKey(final, shift);
  }
  // The kitty protocol: ESC [ key ; modifiers u.
  switch (n) {
    case 27:
      return Plain(kKeyEsc);
    case 13:
      return Plain(kKeyReturn);
    case 9:
      return shift ? Scan(kScanShiftTab) : Plain(kKeyTab);
    case 8:
    case 127:
      return Plain(kKeyBackspace);
    default:
      break;
  }
  if (n >= kFirstFunctional &&
      n < kFirstFunctional + static_cast<int>(std::size(kFunctionalKeys))) {
    const FunctionalKey key = kFunctionalKeys[static_cast<size_t>(n - kFirstFunctional)];
    if (key.code == 0) return std::nullopt;
    if (key.extended) {
      for (int f = 1; f <= 12; ++f)
        if (shift && key.code == FunctionKeyScan(f)) return Scan(FunctionKeyScan(f, true));
      return Scan(key.code);
    }
    if (key.code == kKeyTab && shift) return Scan(kScanShiftTab);
    return Plain(key.code);
  }
  if (n < 0x20) return std::nullopt;
  const auto c = static_cast<char32_t>(n);
  // Ctrl with a letter: its control code (Ctrl-C, Ctrl-Z among them: the
  // back end turns those into what the terminal would have made of them).
  if (ctrl && ControlCode(c) != 0) return Plain(ControlCode(c));
  // The protocol names a letter by its unshifted key.
  if (shift && c >= 'a' && c <= 'z') return Plain(static_cast<uint8_t>(c - 'a' + 'A'));
  return Character(c);
}

std::optional<Input> KeyDecoder::Next(Millis now) {
  if (!ready_.empty()) {
    const Input input = ready_.front();
    ready_.pop_front();
    return input;
  }
  return Take(now - last_arrival_);
}

bool KeyDecoder::DropRest(Millis waited) {
  switch (rest_) {
    case Rest::kNone:
      return true;
    case Rest::kEscape: {
      // After an ESC cut off: what it began.
      const char c = pending_[0];
      rest_ = Rest::kNone;
      if (c == '[' || c == 'O') {
        rest_ = Rest::kControl;
        rest_count_ = c == '[';
      } else if (IsStringIntroducer(c)) {
        rest_ = Rest::kString;
        rest_count_ = 0;
      } else {
        return true;
      }
      Drop(1);
      return true;
    }
    case Rest::kControl: {
      if (rest_count_ == 1 && pending_[0] == '[') {
        Drop(1);  // the linux console's ESC [ [ and a letter
        rest_count_ = 0;
        return true;
      }
      rest_count_ = 0;
      size_t n = 0;
      while (n < pending_.size()) {
        const auto b = static_cast<uint8_t>(pending_[n]);
        if (IsParameterByte(b) || IsIntermediateByte(b)) {
          ++n;
          continue;
        }
        if (IsFinalByte(b)) ++n;
        rest_ = Rest::kNone;
        break;
      }
      Drop(n);
      return true;
    }
    case Rest::kString: {
      if (rest_count_ == 1 && pending_[0] == '\\') {
        Drop(1);  // ST, split after its ESC
        rest_ = Rest::kNone;
        return true;
      }
      rest_count_ = 0;
      size_t n = 0;
      while (n < pending_.size()) {
        const auto b = static_cast<uint8_t>(pending_[n]);
        if (b == kEsc) {
          // ST, or an ESC of its own.
          if (n + 1 == pending_.size() && waited < kEscapeDelay) {
            Drop(n);
            return false;
          }
          if (n + 1 < pending_.size() && pending_[n + 1] == '\\') n += 2;
          rest_ = Rest::kNone;
          break;
        }
        if (b == kBel || b == kCan || b == kSub) {
          ++n;
          rest_ = Rest::kNone;
          break;
        }
        if (b < 0x20 || b == kDel) {
          rest_ = Rest::kNone;
          break;
        }
        ++n;
      }
      Drop(n);
      return true;
    }
    case Rest::kMouseBytes: {
      const auto b = static_cast<uint8_t>(pending_[0]);
      size_t length = 1;
      if (mouse_ == MouseCoordinates::kUtf8 && b >= 0x80) {
        if ((b & 0xC0) == 0x80) {  // what is left of a character begun before the cut
          Drop(1);
          return true;
        }
        const Utf8Character character = DecodeUtf8(pending_);
        if (character.length == 0 && waited < kEscapeDelay) return false;
        length = std::max<size_t>(character.length, 1);
      }
      Drop(length);
      if (--rest_count_ <= 0) rest_ = Rest::kNone;
      return true;
    }
  }
  return true;
}

std::optional<Input> KeyDecoder::TakeEscape(Millis waited, bool& held) {
  // A key the tables name, the longest that matches.
  const KeySequence* best = nullptr;
  bool could_grow = false;
  for (const KeySequence& s : sequences_) {
    if (StartsWith(pending_, s.bytes)) {
      if (best == nullptr || s.bytes.size() > best->bytes.size()) best = &s;
    } else if (StartsWith(s.bytes, pending_)) {
      could_grow = true;
    }
  }
  if (best != nullptr) {
    const KeyEvent key = best->key;
    Drop(best->bytes.size());
    return key;
  }
  if (pending_.size() == 1) {
    if (keyboard_protocol_) {
      // Its Esc key sends CSI 27 u: this is a sequence cut after its ESC.
      if (waited < kSequenceDelay) {
        held = true;
      } else {
        Drop(1);
        rest_ = Rest::kEscape;
      }
      return std::nullopt;
    }
    if (waited < kEscapeDelay) {
      held = true;
      return std::nullopt;
    }
    Drop(1);
    return Plain(kKeyEsc);
  }
  if (could_grow && waited < kEscapeDelay) {
    held = true;
    return std::nullopt;
  }
  const char second = pending_[1];
  // A sequence begun whose rest has not come: it waits, and past its time
  // it is dropped with whatever of it is still to come.
  auto cut = [&](Rest rest) {
    if (waited < kSequenceDelay) {
      held = true;
    } else {
      rest_count_ =
          rest == Rest::kString ? pending_.back() == '\033' : pending_ == std::string_view("\033[");
      pending_.clear();
      rest_ = rest;
    }
  };
  if (StartsWith(pending_, kMouseReport)) {
    std::optional<Click> click;
    const size_t length = MouseReport(click);
    if (length == 0) {
      // The values come as bytes or characters: those begun are counted.
      int begun = 0;
      for (size_t i = kMouseReport.size(); i < pending_.size(); ++i)
        if (mouse_ == MouseCoordinates::kBytes ||
            (static_cast<uint8_t>(pending_[i]) & 0xC0) != 0x80)
          ++begun;
      cut(Rest::kMouseBytes);
      if (rest_ == Rest::kMouseBytes) {
        rest_count_ = 3 - begun;
        if (rest_count_ <= 0) rest_ = Rest::kNone;
      }
      return std::nullopt;
    }
    Drop(length);
    if (click) return *click;
    return std::nullopt;
  }
  if (StartsWith(pending_, kLinuxFunctionKey)) {
    if (pending_.size() < 4) {
      cut(Rest::kControl);
    } else {
      Drop(4);  // one the tables do not name
    }
    return std::nullopt;
  }
  const bool control = second == '[' || second == 'O';
  if (!control && !IsStringIntroducer(second)) {
    // Esc, then a key that begins no sequence (or Alt with it): the Esc
    // first.
    Drop(1);
    return Plain(kKeyEsc);
  }
  const Extent extent = control ? ControlSequenceAt(pending_) : StringAt(pending_);
  if (extent.overlong) {
    Drop(extent.length);
    rest_ = control ? Rest::kControl : Rest::kString;
    rest_count_ = 0;
    return std::nullopt;
  }
  if (extent.length == 0) {
    cut(control ? Rest::kControl : Rest::kString);
    return std::nullopt;
  }
  if (extent.broken || !control) {
    // A string, or a sequence cut short by a byte outside its syntax (then
    // read on its own): nothing.
    Drop(extent.length);
    return std::nullopt;
  }
  const std::string_view sequence(pending_.data(), extent.length);
  std::optional<Input> input;
  if (StartsWith(sequence, kSgrMouseReport)) {
    const std::string_view body =
        sequence.substr(kSgrMouseReport.size(), sequence.size() - kSgrMouseReport.size() - 1);
    int values[3] = {0, 0, 0};
    size_t n = 0;
    bool valid = true;
    for (char c : body) {
      if (c == ';') {
        valid = valid && ++n < 3;
      } else if (c >= '0' && c <= '9' && n < 3) {
        values[n] = std::min(values[n] * 10 + (c - '0'), 100'000);
      } else {
        valid = false;
      }
    }
    if (valid && n == 2 && sequence.back() == 'M' && IsLeftPress(values[0] & ~kModifierBits)) {
      if (auto click = CellAt(values[1], values[2])) input = *click;
    }
  } else if (auto key = ControlSequenceKey(sequence)) {
    input = *key;
  }
  Drop(extent.length);
  return input;
}

std::optional<Input> KeyDecoder::Take(Millis waited) {
  const bool timed_out = waited >= kEscapeDelay;
  while (!pending_.empty()) {
    if (rest_ != Rest::kNone) {
      if (!DropRest(waited)) return std::nullopt;
      continue;
    }
    const auto lead = static_cast<uint8_t>(pending_[0]);
    if (lead == kEsc) {
      bool held = false;
      if (auto input = TakeEscape(waited, held)) return input;
      if (held) return std::nullopt;
      continue;
    }
    if (lead < 0x80 || single_byte_) {
      Drop(1);
      const char32_t c = lead < 0x80 ? lead : high_[lead - 0x80];
      if (auto key = Character(c)) return key;
      continue;
    }
    const Utf8Character character = DecodeUtf8(pending_);
    if (character.length == 0) {  // cut short: the rest may come
      if (!timed_out) return std::nullopt;
      Drop(1);
      continue;
    }
    Drop(character.length);
    if (!character.code_point) continue;
    if (auto key = Character(*character.code_point)) return key;
  }
  return std::nullopt;
}

}  // namespace zq::terminal
