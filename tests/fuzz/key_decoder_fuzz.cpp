// The terminal's key decoder fed what a hostile, broken or slow terminal
// sends. The input's first byte picks the mouse encoding, the character
// set, the screen's layout, the kitty keyboard protocol and one of two
// ways to read the rest:
//
// - raw: each read is a delay byte, a length byte and that many bytes, any
//   bytes at any times. What must hold: a click lands on the text screen,
//   the deadline lies ahead of the last read, and once every delay has
//   passed nothing is held.
// - grammar: the rest drives a generator of what terminals send (keys'
//   sequences whole or split, control sequences and strings no key sends,
//   sequences cut off whose rest comes late or never, lone Escs, text,
//   mouse reports) at chosen pauses, each piece with the keys it must give.
//   What must hold, beyond the above: the keys are exactly those, in
//   order; no string or sequence but a key's gives a key, and Esc comes
//   only where a lone Esc stands.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "backends/terminal/key_decoder.h"
#include "console/keys.h"

namespace {

using zq::KeyEvent;
using zq::Millis;
using zq::terminal::KeyDecoder;

// A property broken: which one, then the crash libFuzzer keeps the input of.
void Require(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "%s:%d: property broken\n", __FILE__, line);
  std::abort();
}

// Delays up to 127 ms one by one, longer ones in steps of 64 ms (past the
// sequence delay).
Millis DelayOf(uint8_t b) { return b < 128 ? b : (b - 127) * Millis{64}; }

std::vector<zq::terminal::KeySequence> Sequences() {
  return zq::terminal::KeySequencesOf([](const char* name) -> std::string {
    // A few strings as an xterm's description gives them.
    const std::string_view cap(name);
    if (cap == "kcuu1") return "\033OA";
    if (cap == "kf5") return "\033[15~";
    if (cap == "kri") return "\033[1;2A";
    return {};
  });
}

// Reads the generator's choices from the input; zeros once it runs out.
class Choices {
 public:
  Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  size_t Below(size_t n) { return n == 0 ? 0 : Byte() % n; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct Read {
  std::string bytes;
  Millis at;
};

// The reads of one input, and the keys they must give (clicks apart).
struct Script {
  std::vector<Read> reads;
  std::vector<KeyEvent> keys;
  Millis now = 1000;
  // The last piece left the decoder waiting on a cut sequence's rest (it
  // never comes): only the end of the input may follow.
  bool open = false;

  void Send(std::string bytes, Millis pause) {
    now += pause;
    reads.push_back({std::move(bytes), now});
  }
};

constexpr KeyEvent Plain(uint8_t code) { return zq::PlainKey(code); }

// Bytes a string's contents may hold: printable ASCII and UTF-8.
std::string StringContents(Choices& in) {
  static constexpr std::string_view kPieces[] = {
      "2;", "wasd", "y", "Y", "1", "rgb:ff/00/00", "\xC3\xA9", ";", "q", " ", "\\", "[A", "OK"};
  std::string text;
  const size_t n = in.Below(6);
  for (size_t i = 0; i < n; ++i) text += kPieces[in.Below(std::size(kPieces))];
  return text;
}

// A control sequence no key sends: an answer to a query (private marker),
// a cursor position report, or a final byte no key ends with.
std::string SilentControlSequence(Choices& in) {
  static constexpr char kMarkers[] = {'?', '>', '='};
  static constexpr char kFinals[] = {'c', 'm', 'n', 't', 'q', 'y', 'x', 'J', 'K', 'r', 's'};
  // Row 1 would be the kitty protocol's form of F3 with modifiers.
  if (in.Below(8) == 0)
    return "\033[" + std::to_string(2 + in.Below(200)) + ";" + std::to_string(in.Byte()) + "R";
  std::string s = "\033[";
  const bool marked = in.Byte() & 1;
  if (marked) s += kMarkers[in.Below(std::size(kMarkers))];
  const size_t params = in.Below(5);
  for (size_t i = 0; i < params; ++i) {
    if (i > 0) s += ';';
    s += std::to_string(in.Byte());
  }
  if (in.Byte() & 1) s += static_cast<char>(0x20 + in.Below(16));  // an intermediate byte
  if (marked && (in.Byte() & 1)) {
    s += (in.Byte() & 1) ? 'u' : '~';  // answers with a key's final byte
  } else {
    s += kFinals[in.Below(std::size(kFinals))];
  }
  return s;
}

std::string StringControl(Choices& in) {
  static constexpr char kIntroducers[] = {']', 'P', '_', '^', 'X'};
  std::string s = "\033";
  s += kIntroducers[in.Below(std::size(kIntroducers))];
  s += StringContents(in);
  s += (in.Byte() & 1) ? "\a" : "\033\\";
  return s;
}

// The kitty protocol's keys and what they are.
struct KittyKey {
  const char* bytes;
  KeyEvent key;
};
const KittyKey kKittyKeys[] = {
    {"\033[27u", Plain(zq::kKeyEsc)},
    {"\033[97;5u", Plain(zq::ControlCode('a'))},
    {"\033[119;3u", Plain('w')},
    {"\033[57407u", Plain('8')},
    {"\033[57419u", zq::ScanKey(zq::kScanUp)},
    {"\033[9;2u", zq::ScanKey(zq::kScanShiftTab)},
    {"\033[1;5D", zq::ScanKey(zq::kScanLeft)},
};

// One piece of what a terminal sends, with its keys.
void Piece(Choices& in, Script& script, const std::vector<zq::terminal::KeySequence>& sequences,
           bool kitty) {
  // The pause before the piece: short or long.
  const Millis pause = DelayOf(in.Byte());
  switch (in.Below(9)) {
    case 0: {  // text: ASCII other than ESC and NUL
      std::string text;
      const size_t n = 1 + in.Below(4);
      for (size_t i = 0; i < n; ++i) {
        auto b = static_cast<uint8_t>(1 + in.Below(0x7F));
        if (b == 0x1B) b = 'e';
        text += static_cast<char>(b);
        script.keys.push_back(b == '\n'   ? Plain(zq::kKeyReturn)
                              : b == 0x7F ? Plain(zq::kKeyBackspace)
                                          : Plain(b));
      }
      script.Send(text, pause);
      break;
    }
    case 1:
    case 2: {  // a key's sequence, whole or split after its introducer
      std::string bytes;
      KeyEvent key{};
      if (kitty && (in.Byte() & 1)) {
        const KittyKey& k = kKittyKeys[in.Below(std::size(kKittyKeys))];
        bytes = k.bytes;
        key = k.key;
      } else {
        const auto& s = sequences[in.Below(sequences.size())];
        bytes = s.bytes;
        key = s.key;
      }
      const size_t first_cut = kitty ? 1 : 2;
      const size_t cut =
          bytes.size() > first_cut ? first_cut + in.Below(bytes.size() - first_cut) : 0;
      if (cut == 0 || (in.Byte() & 1)) {
        script.Send(bytes, pause);
      } else {
        script.Send(bytes.substr(0, cut), pause);
        script.Send(bytes.substr(cut), DelayOf(in.Byte()) % KeyDecoder::kSequenceDelay);
      }
      script.keys.push_back(key);
      break;
    }
    case 3:  // a control sequence no key sends
      script.Send(SilentControlSequence(in), pause);
      break;
    case 4: {  // a string, whole or split anywhere past its introducer
      const std::string s = StringControl(in);
      const size_t cut = 2 + in.Below(s.size() - 2);
      script.Send(s.substr(0, cut), pause);
      script.Send(s.substr(cut), DelayOf(in.Byte()));
      break;
    }
    case 5: {  // a sequence cut off: its rest comes after the delay, or never
      std::string s;
      switch (in.Below(3)) {
        case 0:
          s = sequences[in.Below(sequences.size())].bytes;
          break;
        case 1:
          s = StringControl(in);
          break;
        default:
          s = "\033[<0;" + std::to_string(in.Byte()) + ";" + std::to_string(in.Byte()) + "M";
          break;
      }
      const size_t first_cut = kitty ? 1 : 2;
      const size_t cut = first_cut + in.Below(s.size() - first_cut);
      script.Send(s.substr(0, cut), pause);
      if (in.Byte() & 1) {
        script.Send(s.substr(cut), KeyDecoder::kSequenceDelay + DelayOf(in.Byte()));
      } else {
        script.open = true;
      }
      break;
    }
    case 6:  // a lone Esc: the Esc key once its delay has passed
      if (kitty) {
        script.Send("\033[27u", pause);
      } else {
        script.Send("\033", pause);
        script.now += KeyDecoder::kEscapeDelay;  // nothing may join it
      }
      script.keys.push_back(Plain(zq::kKeyEsc));
      break;
    case 7: {  // a mouse report: a click, if any, is checked on its own
      std::string s = "\033[<" + std::to_string(in.Below(70)) + ";" + std::to_string(in.Byte()) +
                      ";" + std::to_string(in.Byte()) + ((in.Byte() & 1) ? "M" : "m");
      const size_t cut = 3 + in.Below(s.size() - 3);
      script.Send(s.substr(0, cut), pause);
      script.Send(s.substr(cut), DelayOf(in.Byte()) % KeyDecoder::kSequenceDelay);
      break;
    }
    default:  // Esc, then a byte that begins no sequence: both at once
      if (kitty) break;
      script.Send("\033!", pause);
      script.keys.push_back(Plain(zq::kKeyEsc));
      script.keys.push_back(Plain('!'));
      break;
  }
}

void CheckClick(const zq::Click& click, const zq::terminal::ScreenLayout& layout) {
  Require(layout.shown);
  Require(click.column >= 1 && click.column <= layout.width);
  Require(click.row >= 1 && click.row <= zq::kScreenRows);
}

void TakeAll(KeyDecoder& decoder, Millis now, const zq::terminal::ScreenLayout& layout,
             std::vector<KeyEvent>& keys) {
  while (auto input = decoder.Next(now)) {
    if (const auto* click = std::get_if<zq::Click>(&*input)) {
      CheckClick(*click, layout);
    } else {
      keys.push_back(std::get<KeyEvent>(*input));
    }
  }
  if (auto deadline = decoder.Deadline()) Require(*deadline > now - KeyDecoder::kSequenceDelay);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<zq::terminal::KeySequence> sequences = Sequences();
  KeyDecoder decoder(sequences);
  const uint8_t options = data[0];
  if (options & 1) decoder.SetMouseCoordinates(zq::terminal::MouseCoordinates::kUtf8);
  if (options & 2) {
    std::array<char32_t, 128> latin1{};
    for (size_t i = 0; i < latin1.size(); ++i) latin1[i] = static_cast<char32_t>(0x80 + i);
    decoder.SetSingleByteCharset(latin1);
  }
  zq::terminal::ScreenLayout layout;
  switch ((options >> 2) & 3) {
    case 0:
      break;  // too small: no clicks
    case 1:
      layout = zq::terminal::ScreenLayout{2, 10, 40, true, true};
      break;
    case 2:
      layout = zq::terminal::ScreenLayout{0, 0, 80, false, true};
      break;
    default:
      layout = zq::terminal::ScreenLayout{300, 200, 40, true, true};
      break;
  }
  decoder.SetLayout(layout);
  const bool kitty = (options & 0x10) != 0;
  decoder.SetKeyboardProtocol(kitty);
  std::vector<KeyEvent> keys;

  if (options & 0x20) {
    Choices in(data + 1, size - 1);
    Script script;
    while (in.More() && !script.open) Piece(in, script, sequences, kitty);
    for (const Read& read : script.reads) {
      decoder.Feed(read.bytes, read.at);
      TakeAll(decoder, read.at, layout, keys);
    }
    TakeAll(decoder, script.now + 2 * KeyDecoder::kSequenceDelay, layout, keys);
    Require(decoder.Empty());
    Require(keys == script.keys);
    return 0;
  }

  Millis now = 1000;
  size_t at = 1;
  while (at + 2 <= size) {
    now += DelayOf(data[at]);
    const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
    at += 2;
    decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + at), length), now);
    at += length;
    TakeAll(decoder, now, layout, keys);
  }
  TakeAll(decoder, now + 2 * KeyDecoder::kSequenceDelay, layout, keys);
  Require(decoder.Empty());
  return 0;
}
