#include "console/sdl/text_raster.h"

#include <algorithm>

namespace zq {

namespace {
// The VGA's default cursor: scan lines 13 and 14 of a 16-line cell.
constexpr int kCursorTop = 13;
constexpr int kCursorBottom = 14;
}  // namespace

GlyphAtlas::GlyphAtlas(const PsfFont& font) {
  for (int ch = 0; ch < 256; ++ch) {
    const std::optional<int> glyph = font.GlyphForCp437(static_cast<uint8_t>(ch));
    if (!glyph) {
      ++missing_;
      continue;
    }
    for (int y = 0; y < kGlyphHeight; ++y) {
      uint8_t bits = 0;
      const int fy = y * font.Height() / kGlyphHeight;
      for (int x = 0; x < kGlyphWidth; ++x) {
        if (font.Pixel(*glyph, x * font.Width() / kGlyphWidth, fy)) bits |= 0x80 >> x;
      }
      rows_[static_cast<size_t>(ch)][static_cast<size_t>(y)] = bits;
    }
  }
}

CellRect CellArea(int screen_width, int column, int row, int scale, int left, int top) {
  const int cell_width = kRasterWidth / screen_width * scale;  // 8 or 16 at scale 1
  const int cell_height = kGlyphHeight * scale;
  return CellRect{left + (column - 1) * cell_width, top + (row - 1) * cell_height, cell_width,
                  cell_height};
}

void RasterizeCell(const TextScreen& screen, const GlyphAtlas& atlas, int column, int row,
                   bool cursor_on, const PixelTarget& target, int scale, int left, int top) {
  const Cell& cell = screen.At(column, row);
  const uint32_t fg = target.palette[cell.attr & 0x0F];
  const uint32_t bg = target.palette[(cell.attr >> 4) & 0x07];
  const bool cursor_here = cursor_on && screen.CursorVisible() && column == screen.CursorColumn() &&
                           row == screen.CursorRow();
  const CellRect area = CellArea(screen.Width(), column, row, scale, left, top);
  const int dot = area.w / kGlyphWidth;  // target pixels per glyph pixel, across
  const int x0 = std::max(area.x, 0);
  const int x1 = std::min(area.x + area.w, target.width);
  for (int y = 0; y < area.h; ++y) {
    const int ty = area.y + y;
    if (ty < 0 || ty >= target.height) continue;
    const int glyph_row = y / scale;
    uint8_t bits = atlas.Row(cell.ch, glyph_row);
    if (cursor_here && glyph_row >= kCursorTop && glyph_row <= kCursorBottom) bits = 0xFF;
    uint32_t* line = target.pixels + static_cast<ptrdiff_t>(ty) * target.pitch;
    for (int tx = x0; tx < x1; ++tx) {
      line[tx] = (bits & (0x80 >> ((tx - area.x) / dot))) ? fg : bg;
    }
  }
}

void RasterizeScreen(const TextScreen& screen, const GlyphAtlas& atlas, bool cursor_on,
                     std::span<uint32_t> pixels) {
  if (pixels.size() < static_cast<size_t>(kRasterWidth) * kRasterHeight) return;
  PixelTarget target{pixels.data(), kRasterWidth, kRasterWidth, kRasterHeight, {}};
  for (size_t i = 0; i < kPcPalette.size(); ++i) target.palette[i] = 0xFF000000 | kPcPalette[i];
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= screen.Width(); ++column) {
      RasterizeCell(screen, atlas, column, row, cursor_on, target, 1, 0, 0);
    }
  }
}

}  // namespace zq
