// Code page 437 to Unicode, for every back end that shows text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zq {

// The glyph of a CP437 byte as shown on the PC's text screen (0x00 shows as
// blank, 0x01-0x1F and 0x7F as their graphic symbols).
char32_t Cp437ToUnicode(uint8_t byte);
// The CP437 byte for a Unicode code point, if the code page has it.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);
// The first character of UTF-8 text, as every back end reads its input.
// `length` bytes make it; `code_point` is empty when they are not a
// character (a stray continuation byte, a byte no character starts with, an
// overlong form, a surrogate, beyond U+10FFFF: one byte to pass over).
// Length 0 when the text is a correct start cut short, so more bytes may
// complete it (and for empty text).
struct Utf8Character {
  std::optional<char32_t> code_point;
  size_t length = 0;
};
Utf8Character DecodeUtf8(std::string_view text);
// Appends a code point of the Basic Multilingual Plane in UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);
// CP437 bytes as the UTF-8 text of their glyphs.
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace zq
