// Code page 437: the glyphs the game draws with, and the way back from
// Unicode that keyboard input takes.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zq {
namespace {

TEST(Cp437, EveryUpperByteAndPrintableAsciiComeBackFromTheirCodePoint) {
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;  // the house glyph stands for DEL, never typed
    const auto byte = static_cast<uint8_t>(b);
    const std::optional<uint8_t> back = UnicodeToCp437(Cp437ToUnicode(byte));
    ASSERT_TRUE(back.has_value()) << std::hex << b;
    EXPECT_EQ(*back, byte) << std::hex << b;
  }
}

TEST(Cp437, KnownGlyphs) {
  const struct {
    uint8_t byte;
    char32_t code_point;
  } cases[] = {
      {0xDA, U'\u250C'}, {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xD9, U'\u2518'}, {0xC4, U'\u2500'},
      {0xB3, U'\u2502'}, {0xC2, U'\u252C'}, {0xC1, U'\u2534'}, {0xC3, U'\u251C'}, {0xB4, U'\u2524'},
      {0xC5, U'\u253C'}, {0xCD, U'\u2550'}, {0xBA, U'\u2551'}, {0xC9, U'\u2554'}, {0xBB, U'\u2557'},
      {0xC8, U'\u255A'}, {0xBC, U'\u255D'}, {0xCB, U'\u2566'}, {0xCA, U'\u2569'}, {0xCE, U'\u256C'},
      {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xDF, U'\u2580'}, {0xB0, U'\u2591'}, {0xB1, U'\u2592'},
      {0xB2, U'\u2593'}, {0xFE, U'\u25A0'}, {0x81, U'\u00FC'}, {0x9A, U'\u00DC'}, {0xE1, U'\u00DF'},
      {0xE3, U'\u03C0'}, {0xF8, U'\u00B0'}, {0xFA, U'\u00B7'}, {0xFF, U'\u00A0'}, {0x41, U'A'},
      {0x7E, U'~'},      {0x20, U' '},      {0x00, U' '},      {0x01, U'\u263A'}, {0x0E, U'\u266B'},
      {0x18, U'\u2191'}, {0x1F, U'\u25BC'}, {0x7F, U'\u2302'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.code_point) << std::hex << int{c.byte};
}

TEST(Cp437, CodePointsOutsideTheCodePageHaveNoByte) {
  for (char32_t cp : {U'\u20AC', U'\u00C0', U'\u4E2D', U'\u2503', char32_t{0x1F600}, char32_t{0x7F},
                      char32_t{0x1B}, char32_t{0}})
    EXPECT_FALSE(UnicodeToCp437(cp).has_value()) << std::hex << uint32_t{cp};
}

// The one UTF-8 decoder every back end reads its input with: a character
// and its length, one byte to pass over where the bytes are not a
// character, and nothing yet where a correct start is cut short.
TEST(Utf8, FirstCharacterOfTheText) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<char32_t> code_point;
    size_t length;
  };
  const Case cases[] = {
      {"ASCII", "a", U'a', 1},
      {"ASCII, more after it", "ab", U'a', 1},
      {"two bytes",
       "\xC3\xA9"
       "x",
       U'\u00E9', 2},
      {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3},
      {"four bytes", "\xF0\x9F\x98\x80", char32_t{0x1F600}, 4},
      {"the last code point", "\xF4\x8F\xBF\xBF", char32_t{0x10FFFF}, 4},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, 1},
      {"a lead byte past F4", "\xF5\x80\x80\x80", std::nullopt, 1},
      {"a stray continuation byte",
       "\x80"
       "a",
       std::nullopt, 1},
      {"overlong two bytes", "\xC0\xAF", std::nullopt, 1},
      {"overlong three bytes", "\xE0\x80\xAF", std::nullopt, 1},
      {"overlong four bytes", "\xF0\x80\x80\xAF", std::nullopt, 1},
      {"a surrogate", "\xED\xA0\x80", std::nullopt, 1},
      {"the last before the surrogates", "\xED\x9F\xBF", U'\uD7FF', 3},
      {"a continuation missing in the middle", "\xE2\x28\xAC", std::nullopt, 1},
      {"cut short after the lead", "\xE2", std::nullopt, 0},
      {"cut short after two of four", "\xF0\x9F", std::nullopt, 0},
      {"nothing", "", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const Utf8Character got = DecodeUtf8(c.bytes);
    EXPECT_EQ(got.code_point, c.code_point) << c.name;
    EXPECT_EQ(got.length, c.length) << c.name;
  }
}

}  // namespace
}  // namespace zq
