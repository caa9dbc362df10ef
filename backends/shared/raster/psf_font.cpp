/*
 * Turns the bytes of a PSF1 or PSF2 console font into glyph bitmaps, then answers which glyph
 * shows a character and whether a pixel of it is lit. Parse checks the header, copies the bitmaps
 * and reads the optional Unicode table into a map. Lookups by code point and by code page 437 byte
 * go through that map; while it is empty, both take the glyph number to be the code page 437 byte.
 */
#include "backends/shared/raster/psf_font.h"

#include <cstring>

#include "console/cp437.h"

namespace zq {

namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTab = 0x02;
constexpr uint8_t kPsf1ModeSeq = 0x04;
constexpr uint32_t kPsf2HasUnicodeTable = 0x01;

// Built byte by byte, so neither the host's byte order nor the alignment of p matters; the caller
// makes sure four bytes are there.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Decodes one UTF-8 sequence; returns its length, 0 if malformed.
size_t DecodeUtf8(std::span<const uint8_t> s, char32_t& out) {
  if (s.empty()) return 0;
  const uint8_t b = s[0];
  size_t length = 0;
  char32_t cp = 0;
  if (b < 0x80) {
    out = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    length = 2;
    cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3;
    cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  // Each continuation byte adds six bits: E2 94 80 starts as 2, becomes 0x94, then 0x2500.
  for (size_t i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  out = cp;
  return length;
}

}  // namespace

std::optional<PsfFont> PsfFont::Parse(std::span<const uint8_t> bytes, std::string& error) {
  PsfFont font;
  size_t table_at = 0;
  bool psf2 = false;
  bool has_table = false;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPsf1Magic, 2) == 0) {
    const uint8_t mode = bytes[2];
    font.height_ = bytes[3];
    font.width_ = 8;
    font.row_bytes_ = 1;
    font.glyph_count_ = (mode & kPsf1Mode512) ? 512 : 256;
    has_table = (mode & (kPsf1ModeHasTab | kPsf1ModeSeq)) != 0;
    const size_t size = static_cast<size_t>(font.glyph_count_) * static_cast<size_t>(font.height_);
    // Checked before the copy below, which would otherwise read past the input.
    if (font.height_ == 0 || bytes.size() < 4 + size) {
      error = "truncated PSF1 font";
      return std::nullopt;
    }
    font.bitmaps_.assign(bytes.begin() + 4, bytes.begin() + 4 + static_cast<std::ptrdiff_t>(size));
    table_at = 4 + size;
  } else if (bytes.size() >= 32 && std::memcmp(bytes.data(), kPsf2Magic, 4) == 0) {
    psf2 = true;
    const uint32_t header_size = Le32(&bytes[8]);
    const uint32_t flags = Le32(&bytes[12]);
    const uint32_t count = Le32(&bytes[16]);
    const uint32_t glyph_bytes = Le32(&bytes[20]);
    const uint32_t height = Le32(&bytes[24]);
    const uint32_t width = Le32(&bytes[28]);
    // The limits on width and height come first, so the product compared with glyph_bytes cannot
    // overflow; a row is padded to whole bytes, so 10 pixels take 2.
    if (width == 0 || width > 64 || height == 0 || height > 64 || count == 0 || count > 65536 ||
        glyph_bytes != height * ((width + 7) / 8) || header_size < 32) {
      error = "malformed PSF2 header";
      return std::nullopt;
    }
    const uint64_t size = static_cast<uint64_t>(count) * glyph_bytes;
    if (bytes.size() < header_size + size) {
      error = "truncated PSF2 font";
      return std::nullopt;
    }
    font.width_ = static_cast<int>(width);
    font.height_ = static_cast<int>(height);
    font.glyph_count_ = static_cast<int>(count);
    font.row_bytes_ = static_cast<int>((width + 7) / 8);
    // The bitmaps start where the header says it ends, which may be beyond the 32 bytes read here.
    font.bitmaps_.assign(bytes.begin() + header_size,
                         bytes.begin() + static_cast<std::ptrdiff_t>(header_size + size));
    has_table = (flags & kPsf2HasUnicodeTable) != 0;
    table_at = static_cast<size_t>(header_size + size);  // within the bytes, checked above
  } else {
    error = "not a PSF font";
    return std::nullopt;
  }

  if (!has_table) return font;
  // One entry per glyph: the code points it shows, then (after a marker)
  // combining sequences, which a text cell never needs, then a terminator.
  size_t at = table_at;
  // A table that ends early is no error: the glyphs left over just get no code points.
  for (int glyph = 0; glyph < font.glyph_count_ && at < bytes.size(); ++glyph) {
    bool in_sequences = false;
    while (at < bytes.size()) {
      if (!psf2) {
        // A lone last byte is no entry; moving to the end stops the outer loop too.
        if (at + 2 > bytes.size()) {
          at = bytes.size();
          break;
        }
        const uint16_t value = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
        at += 2;
        if (value == 0xFFFF) break;
        if (value == 0xFFFE) {
          in_sequences = true;
          continue;
        }
        // try_emplace keeps the first glyph when several claim the same code point.
        if (!in_sequences) font.unicode_.try_emplace(value, glyph);
      } else {
        const uint8_t b = bytes[at];
        // 0xFF and 0xFE never occur in UTF-8, so they can be told from text before decoding.
        if (b == 0xFF) {
          ++at;
          break;
        }
        if (b == 0xFE) {
          ++at;
          in_sequences = true;
          continue;
        }
        char32_t cp = 0;
        const size_t length = DecodeUtf8(bytes.subspan(at), cp);
        if (length == 0) {
          ++at;  // skip a malformed byte
          continue;
        }
        at += length;
        if (!in_sequences) font.unicode_.try_emplace(cp, glyph);
      }
    }
  }
  return font;
}

std::optional<int> PsfFont::GlyphFor(char32_t code_point) const {
  if (unicode_.empty()) {
    // Code page 437 order; byte 0 also shows as a space, so it comes last.
    for (int byte = 1; byte < 256 + 1; ++byte) {
      const auto b = static_cast<uint8_t>(byte & 0xFF);
      if (Cp437ToUnicode(b) == code_point) return GlyphForCp437(b);
    }
    return std::nullopt;
  }
  const auto it = unicode_.find(code_point);
  if (it == unicode_.end()) return std::nullopt;
  return it->second;
}

std::optional<int> PsfFont::GlyphForCp437(uint8_t byte) const {
  // GlyphFor calls back here only while the map is empty, and this calls it only when it is not,
  // so the two cannot recurse endlessly.
  if (unicode_.empty()) {
    // A PSF2 font may hold fewer than 256 glyphs.
    if (byte < glyph_count_) return byte;
    return std::nullopt;
  }
  return GlyphFor(Cp437ToUnicode(byte));
}

bool PsfFont::Pixel(int glyph, int x, int y) const {
  if (glyph < 0 || glyph >= glyph_count_ || x < 0 || x >= width_ || y < 0 || y >= height_) {
    return false;
  }
  const size_t row =
      (static_cast<size_t>(glyph) * static_cast<size_t>(height_) + static_cast<size_t>(y)) *
      static_cast<size_t>(row_bytes_);
  // The leftmost pixel is the highest bit: x = 9 is bit 6 of the row's second byte.
  return (bitmaps_[row + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
}

}  // namespace zq
