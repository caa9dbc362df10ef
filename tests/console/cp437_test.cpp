// Code page 437: the glyphs the game draws with, and the way back from
// Unicode that keyboard input takes.
#include "console/cp437.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zq
