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
        return Plain(kKeyEsc);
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
      return Plain(kKeyEsc);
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
