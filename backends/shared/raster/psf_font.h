// Linux console fonts (PSF1 and PSF2, gzip-compressed or plain) with their
// Unicode tables, for drawing the PC's code page 437 glyphs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zq {

class PsfFont {
 public:
  // The most a font can hold: 65,536 glyphs of 64 x 64 pixels (32 MiB) and
  // a Unicode table naming every code point. A file (or what it unpacks to)
  // beyond this is no font, and is not read further.
  static constexpr size_t kLargestFile = size_t{40} << 20;

  // Reads a font file; gzip-compressed files are unpacked on the way. On
  // failure `error` is one line naming the file and what is wrong.
  static std::optional<PsfFont> Load(const std::string& path, std::string& error);
  // Parses the bytes of an uncompressed font.
  static std::optional<PsfFont> Parse(std::span<const uint8_t> bytes, std::string& error);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int GlyphCount() const { return glyph_count_; }
  bool HasUnicodeTable() const { return !unicode_.empty(); }

  // The glyph that shows a code point, from the Unicode table. A font
  // without one is taken to be in code page 437 order.
  std::optional<int> GlyphFor(char32_t code_point) const;
  // The glyph for a code page 437 byte.
  std::optional<int> GlyphForCp437(uint8_t byte) const;
  // Pixel (x, y) of a glyph, x from the left.
  bool Pixel(int glyph, int x, int y) const;

 private:
  int width_ = 0;
  int height_ = 0;
  int glyph_count_ = 0;
  int row_bytes_ = 0;
  std::vector<uint8_t> bitmaps_;  // glyph after glyph, rows of row_bytes_
  std::unordered_map<char32_t, int> unicode_;
};

}  // namespace zq
