// The terminal's key decoder fed what a hostile or broken terminal sends:
// reads of any bytes at any times. The input's first byte picks the mouse
// encoding, the character set and the screen's layout; then each read is
// a delay byte, a length byte and that many bytes.
//
// Beyond the sanitizers: a click lands on the text screen, the deadline
// lies ahead of the last read, and once every delay has passed nothing is
// held.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "backends/terminal/key_decoder.h"

namespace {

using zq::Millis;
using zq::terminal::KeyDecoder;

// A property broken: which one, then the crash libFuzzer keeps the input of.
void Require(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "%s:%d: property broken\n", __FILE__, line);
  std::abort();
}

// Delays up to 127 ms one by one, longer ones in steps of 32 ms (past the
// mouse report's bound).
Millis DelayOf(uint8_t b) { return b < 128 ? b : (b - 127) * Millis{32}; }

void TakeAll(KeyDecoder& decoder, Millis now, const zq::terminal::ScreenLayout& layout) {
  while (auto input = decoder.Next(now)) {
    if (const auto* click = std::get_if<zq::Click>(&*input)) {
      Require(layout.shown);
      Require(click->column >= 1 && click->column <= layout.width);
      Require(click->row >= 1 && click->row <= zq::kScreenRows);
    }
  }
  if (auto deadline = decoder.Deadline()) Require(*deadline > now - KeyDecoder::kMouseReportDelay);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  KeyDecoder decoder(zq::terminal::KeySequencesOf([](const char* name) -> std::string {
    // A few strings as an xterm's description gives them.
    const std::string_view cap(name);
    if (cap == "kcuu1") return "\033OA";
    if (cap == "kf5") return "\033[15~";
    if (cap == "kri") return "\033[1;2A";
    return {};
  }));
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

  Millis now = 1000;
  size_t at = 1;
  while (at + 2 <= size) {
    now += DelayOf(data[at]);
    const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
    at += 2;
    decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + at), length), now);
    at += length;
    TakeAll(decoder, now, layout);
  }
  TakeAll(decoder, now + 2 * KeyDecoder::kMouseReportDelay, layout);
  Require(decoder.Empty());
  return 0;
}
