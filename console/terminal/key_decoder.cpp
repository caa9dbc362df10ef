#include "console/terminal/key_decoder.h"

#include <algorithm>

#include "console/cp437.h"

namespace zq::terminal {

namespace {

constexpr uint8_t kEsc = 0x1B;

constexpr KeyEvent Plain(uint8_t code) { return KeyEvent{false, code}; }
constexpr KeyEvent Scan(uint8_t code) { return KeyEvent{true, code}; }

constexpr KeyCapability kKeyCapabilities[] = {
    // The cursor keys; shifted ones give the same scan codes on the PC.
    {"kcuu1", Scan(72)},
    {"kri", Scan(72)},
    {"kcud1", Scan(80)},
    {"kind", Scan(80)},
    {"kcub1", Scan(75)},
    {"kLFT", Scan(75)},
    {"kcuf1", Scan(77)},
    {"kRIT", Scan(77)},
    // F1-F10 are scan codes 59-68 and F11/F12 133/134. Terminals in xterm's
    // tradition report Shift-F1..F12 as F13..F24; the PC gives those 84-93,
    // 135 and 136.
    {"kf1", Scan(59)},
    {"kf2", Scan(60)},
    {"kf3", Scan(61)},
    {"kf4", Scan(62)},
    {"kf5", Scan(63)},
    {"kf6", Scan(64)},
    {"kf7", Scan(65)},
    {"kf8", Scan(66)},
    {"kf9", Scan(67)},
    {"kf10", Scan(68)},
    {"kf11", Scan(133)},
    {"kf12", Scan(134)},
    {"kf13", Scan(84)},
    {"kf14", Scan(85)},
    {"kf15", Scan(86)},
    {"kf16", Scan(87)},
    {"kf17", Scan(88)},
    {"kf18", Scan(89)},
    {"kf19", Scan(90)},
    {"kf20", Scan(91)},
    {"kf21", Scan(92)},
    {"kf22", Scan(93)},
    {"kf23", Scan(135)},
    {"kf24", Scan(136)},
    // The editing keys and the keypad's corners and centre.
    {"khome", Scan(71)},
    {"kHOM", Scan(71)},
    {"ka1", Scan(71)},
    {"kfnd", Scan(71)},  // what some descriptions call ESC [ 1 ~
    {"kend", Scan(79)},
    {"kEND", Scan(79)},
    {"kc1", Scan(79)},
    {"kslt", Scan(79)},  // ESC [ 4 ~ on the same descriptions
    {"kpp", Scan(73)},
    {"kPRV", Scan(73)},
    {"ka3", Scan(73)},
    {"knp", Scan(81)},
    {"kNXT", Scan(81)},
    {"kc3", Scan(81)},
    {"kb2", Scan(76)},
    {"kich1", Scan(82)},
    {"kIC", Scan(82)},
    {"kdch1", Scan(83)},
    {"kDC", Scan(83)},
    {"kcbt", Scan(15)},
    {"kent", Plain(13)},
    {"kbs", Plain(8)},
};

// Sequences that terminals send when the terminal description in TERM does
// not match them.
const KeySequence kFallbackKeys[] = {
    {"\033[A", Scan(72)},   {"\033[B", Scan(80)},    {"\033[C", Scan(77)},
    {"\033[D", Scan(75)},   {"\033OA", Scan(72)},    {"\033OB", Scan(80)},
    {"\033OC", Scan(77)},   {"\033OD", Scan(75)},    {"\033[H", Scan(71)},
    {"\033[F", Scan(79)},   {"\033OH", Scan(71)},    {"\033OF", Scan(79)},
    {"\033[1~", Scan(71)},  {"\033[4~", Scan(79)},   {"\033[7~", Scan(71)},
    {"\033[8~", Scan(79)},  {"\033[2~", Scan(82)},   {"\033[3~", Scan(83)},
    {"\033[5~", Scan(73)},  {"\033[6~", Scan(81)},   {"\033[E", Scan(76)},
    {"\033OE", Scan(76)},   {"\033[G", Scan(76)},    {"\033OM", Plain(13)},
    {"\033OP", Scan(59)},   {"\033OQ", Scan(60)},    {"\033OR", Scan(61)},
    {"\033OS", Scan(62)},   {"\033[11~", Scan(59)},  {"\033[12~", Scan(60)},
    {"\033[13~", Scan(61)}, {"\033[14~", Scan(62)},  {"\033[[A", Scan(59)},
    {"\033[[B", Scan(60)},  {"\033[[C", Scan(61)},   {"\033[[D", Scan(62)},
    {"\033[[E", Scan(63)},  {"\033[15~", Scan(63)},  {"\033[17~", Scan(64)},
    {"\033[18~", Scan(65)}, {"\033[19~", Scan(66)},  {"\033[20~", Scan(67)},
    {"\033[21~", Scan(68)}, {"\033[23~", Scan(133)}, {"\033[24~", Scan(134)},
    {"\033[Z", Scan(15)},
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

// The control sequence ESC [ ... at the start of `text`: its parameter and
// intermediate bytes up to a final byte. `length` is 0 while incomplete;
// `broken` when a byte breaks the syntax, which is then not part of it.
struct ControlSequence {
  size_t length = 0;
  bool broken = false;
  bool overlong = false;
};
// No key or mouse report is anywhere near this long: a sequence that has not
// ended by then is dropped as it goes, so that a flood of parameter bytes is
// neither held (and searched again on every read) without end nor read as
// keys.
constexpr size_t kLongestSequence = 128;
bool IsParameterByte(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
ControlSequence ControlSequenceAt(std::string_view text) {
  for (size_t i = 2; i < text.size(); ++i) {
    if (i == kLongestSequence) return {i, true, true};
    const auto b = static_cast<uint8_t>(text[i]);
    if (IsParameterByte(b)) continue;
    if (IsFinalByte(b)) return {i + 1, false};
    return {i, true};
  }
  return {};
}

// Mouse reports: ESC [ M and three bytes (X10) or three characters in
// UTF-8 (1005); ESC [ < b ; x ; y, then M for a press or m for a release
// (SGR, 1006).
constexpr std::string_view kMouseReport = "\033[M";
constexpr std::string_view kSgrMouseReport = "\033[<";

// Button bits of a report: the low two bits are the button (3: released),
// then shift, meta, control, motion, the wheel and the extra buttons.
constexpr int kButtonBits = 0x03;
constexpr int kModifierBits = 0x04 | 0x08 | 0x10;
constexpr int kMotionBit = 0x20;
constexpr int kWheelOrExtraBits = 0x40 | 0x80;

bool IsLeftPress(int buttons) {
  return (buttons & kButtonBits) == 0 && (buttons & (kMotionBit | kWheelOrExtraBits)) == 0;
}

// The length of a UTF-8 sequence from its first byte; 0 for a byte that
// cannot start one.
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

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
  // Bytes held past their time out are what they are, whatever comes now;
  // an overlong sequence's rest comes in the same burst.
  if (now - last_arrival_ >= kEscapeDelay) {
    while (auto key = Take(now - last_arrival_)) ready_.push_back(*key);
    if (pending_.empty()) overlong_ = false;
  }
  pending_.append(bytes);
  last_arrival_ = now;
}

std::optional<Millis> KeyDecoder::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  return last_arrival_ + (MouseReportHeld() ? kMouseReportDelay : kEscapeDelay);
}

bool KeyDecoder::MouseReportHeld() const {
  return StartsWith(pending_, kMouseReport) || StartsWith(pending_, kSgrMouseReport);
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
  if (StartsWith(pending_, kSgrMouseReport)) {
    const ControlSequence sequence = ControlSequenceAt(pending_);
    if (sequence.length == 0) return 0;
    // A broken report ends before the byte that broke it; a whole one has
    // its final byte last.
    overlong_ = sequence.overlong;
    if (sequence.broken) return sequence.length;
    const std::string_view body(pending_.data() + kSgrMouseReport.size(),
                                sequence.length - kSgrMouseReport.size() - 1);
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
    const char final = pending_[sequence.length - 1];
    if (valid && n == 2 && final == 'M' && IsLeftPress(values[0] & ~kModifierBits))
      click = CellAt(values[1], values[2]);
    return sequence.length;
  }
  // ESC [ M: three values, each 32 more than it says.
  size_t at = kMouseReport.size();
  int values[3] = {0, 0, 0};
  for (int& value : values) {
    if (at >= pending_.size()) return 0;
    const auto lead = static_cast<uint8_t>(pending_[at]);
    size_t length = 1;
    value = lead;
    if (mouse_ == MouseCoordinates::kUtf8 && lead >= 0x80) {
      length = Utf8Length(lead);
      if (length == 0) length = 1;
      if (at + length > pending_.size()) return 0;
      value = lead & (0x7F >> length);
      for (size_t i = 1; i < length; ++i)
        value = (value << 6) | (static_cast<uint8_t>(pending_[at + i]) & 0x3F);
    }
    value -= 32;
    at += length;
  }
  if (IsLeftPress(values[0] & ~kModifierBits)) click = CellAt(values[1], values[2]);
  return at;
}

std::optional<KeyEvent> KeyDecoder::Character(char32_t c) const {
  if (c == 0) return std::nullopt;  // NUL would read as an extended-key prefix
  if (c == '\n') return Plain(13);  // Return, where the terminal sends LF
  if (c == 0x7F) return Plain(8);   // the Backspace key of most terminals
  if (c < 0x80) return Plain(static_cast<uint8_t>(c));
  if (auto cp = UnicodeToCp437(c)) return Plain(*cp);
  return std::nullopt;
}

std::optional<Input> KeyDecoder::Next(Millis now) {
  if (!ready_.empty()) {
    const Input input = ready_.front();
    ready_.pop_front();
    return input;
  }
  return Take(now - last_arrival_);
}

std::optional<Input> KeyDecoder::Take(Millis waited) {
  const bool timed_out = waited >= kEscapeDelay;
  while (!pending_.empty()) {
    const auto lead = static_cast<uint8_t>(pending_[0]);
    if (overlong_) {  // the rest of a sequence too long to be one
      if (IsParameterByte(lead) || IsFinalByte(lead)) Drop(1);
      if (!IsParameterByte(lead)) overlong_ = false;
      continue;
    }
    if (lead == kEsc) {
      // A known sequence, the longest that matches.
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
      if (could_grow && !timed_out) return std::nullopt;
      if (pending_.size() == 1) {
        if (!timed_out) return std::nullopt;
        Drop(1);
        return Plain(27);
      }
      const char second = pending_[1];
      if (MouseReportHeld()) {
        std::optional<Click> click;
        const size_t length = MouseReport(click);
        if (length == 0) {
          if (waited < kMouseReportDelay) return std::nullopt;
          pending_.clear();  // cut off: nothing of it is a key
          continue;
        }
        Drop(length);
        if (click) return *click;
        continue;
      }
      if (second == '[') {
        const ControlSequence sequence = ControlSequenceAt(pending_);
        if (sequence.length > 0) {
          overlong_ = sequence.overlong;
          Drop(sequence.length);  // a sequence no key of ours sends, or one cut short
        } else if (timed_out) {
          pending_.clear();  // cut off: nothing of it is a key
        } else {
          return std::nullopt;
        }
        continue;
      }
      if (second == 'O') {  // SS3: one more byte
        if (pending_.size() >= 3 || timed_out) {
          Drop(3);
          continue;
        }
        return std::nullopt;
      }
      // Esc, then another key (or Alt with it): the Esc first.
      Drop(1);
      return Plain(27);
    }
    if (lead < 0x80 || single_byte_) {
      Drop(1);
      const char32_t c = lead < 0x80 ? lead : high_[lead - 0x80];
      if (auto key = Character(c)) return key;
      continue;
    }
    const size_t length = Utf8Length(lead);
    if (length == 0) {
      Drop(1);
      continue;
    }
    if (pending_.size() < length) {
      if (!timed_out) return std::nullopt;
      Drop(1);
      continue;
    }
    char32_t c = lead & (0x7F >> length);
    bool valid = true;
    for (size_t i = 1; i < length; ++i) {
      const auto b = static_cast<uint8_t>(pending_[i]);
      valid = valid && (b & 0xC0) == 0x80;
      c = (c << 6) | (b & 0x3F);
    }
    if (!valid) {
      Drop(1);
      continue;
    }
    Drop(length);
    if (auto key = Character(c)) return key;
  }
  return std::nullopt;
}

}  // namespace zq::terminal
