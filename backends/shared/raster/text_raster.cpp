/*
 * Turns a text screen into 32-bit pixels and works out which parts of it need drawing. GlyphAtlas
 * first reduces a font to 8 x 16 bitmaps, which RasterizeCell then paints in a cell's colours at
 * the place CellArea gives. ShownScreen remembers the last frame, so its ChangedRuns yields only
 * the cells that differ, while PaintedRuns lists what a frame begun on black needs; DamageRects
 * turns either list into pixel rectangles. PlaceScreen fits the picture into a target, and
 * CellAtPixel maps a pointer position back through that placement.
 */
#include "backends/shared/raster/text_raster.h"

#include <algorithm>
#include <array>
#include <cstring>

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
      // The rows stay zero, so the byte also counts as Empty and PaintedRuns can skip it on black.
      ++missing_;
      continue;
    }
    for (int y = 0; y < kGlyphHeight; ++y) {
      uint8_t bits = 0;
      // Nearest-neighbour sampling, rounding down: from a font 8 rows high, atlas rows 0 and 1
      // both take font row 0, and rows 14 and 15 take row 7.
      const int fy = y * font.Height() / kGlyphHeight;
      for (int x = 0; x < kGlyphWidth; ++x) {
        if (font.Pixel(*glyph, x * font.Width() / kGlyphWidth, fy))
          bits = static_cast<uint8_t>(bits | (0x80 >> x));
      }
      rows_[static_cast<size_t>(ch)][static_cast<size_t>(y)] = bits;
    }
  }
  for (size_t ch = 0; ch < 256; ++ch)
    empty_[ch] = std::all_of(rows_[ch].begin(), rows_[ch].end(), [](uint8_t r) { return r == 0; });
}

CellRect CellArea(int screen_width, int column, int row, int scale, int left, int top) {
  // The division comes first, so the 640 pixels are shared out before scaling. In 40 columns at
  // scale 2 a cell is 640 / 40 * 2 = 32 wide, and column 3 starts 64 pixels right of left.
  const int cell_width = kRasterWidth / screen_width * scale;  // 8 or 16 at scale 1
  const int cell_height = kGlyphHeight * scale;
  return CellRect{left + (column - 1) * cell_width, top + (row - 1) * cell_height, cell_width,
                  cell_height};
}

std::vector<CellRun> ChangedRuns(const TextScreen& shown, const TextScreen& next,
                                 std::span<const std::pair<int, int>> cursor_cells) {
  std::vector<CellRun> runs;
  const int width = next.Width();
  for (int row = 1; row <= kScreenRows; ++row) {
    const Cell* before = &shown.At(1, row);
    const Cell* after = &next.At(1, row);
    const bool cursor_row = std::any_of(cursor_cells.begin(), cursor_cells.end(),
                                        [row](const auto& cell) { return cell.second == row; });
    // Most rows of most frames are unchanged: one comparison of the row
    // (cells are two plain bytes).
    static_assert(sizeof(Cell) == 2);
    // A row holding a cursor cell cannot be skipped on equal bytes: the cursor is not part of the
    // cells, so its coming or going does not show in them.
    if (!cursor_row && std::memcmp(before, after, sizeof(Cell) * static_cast<size_t>(width)) == 0)
      continue;
    int first = 0;  // first column of the current run, 0 = none
    // The extra column past the edge counts as unchanged, which closes a run that reaches the last
    // column. Changes in columns 3 to 5 are pushed at column 6 as {row, 3, 5}.
    for (int column = 1; column <= width + 1; ++column) {
      bool changed = false;
      if (column <= width) {
        changed = !(before[column - 1] == after[column - 1]) ||
                  (cursor_row && std::find(cursor_cells.begin(), cursor_cells.end(),
                                           std::pair<int, int>{column, row}) != cursor_cells.end());
      }
      if (changed && first == 0) first = column;
      if (!changed && first != 0) {
        runs.push_back(CellRun{row, first, column - 1});
        first = 0;
      }
    }
  }
  return runs;
}

// At most two cells are added for the cursor: the one to erase and the one to draw. A blink adds
// one of them and a move adds both; a cursor that stays put adds none, and a changed character
// under it is found by the cell comparison.
std::vector<CellRun> ShownScreen::ChangedRuns(const TextScreen& next, bool cursor_on) const {
  const bool cursor_now = cursor_on && next.CursorVisible();
  std::array<std::pair<int, int>, 2> cursor_cells{};
  size_t cursor_count = 0;
  if (cursor_drawn_ &&
      (!cursor_now || cursor_column_ != next.CursorColumn() || cursor_row_ != next.CursorRow()))
    cursor_cells[cursor_count++] = {cursor_column_, cursor_row_};
  if (cursor_now &&
      (!cursor_drawn_ || cursor_column_ != next.CursorColumn() || cursor_row_ != next.CursorRow()))
    cursor_cells[cursor_count++] = {next.CursorColumn(), next.CursorRow()};
  // Qualified because the member function of the same name hides the free one.
  return zq::ChangedRuns(drawn_, next, std::span(cursor_cells.data(), cursor_count));
}

// Call this after painting, with the same arguments the runs were computed from: it replaces the
// record that the next ChangedRuns compares against, so changes not yet painted would be lost.
void ShownScreen::Drawn(const TextScreen& screen, bool cursor_on) {
  drawn_ = screen;
  valid_ = true;
  cursor_drawn_ = cursor_on && screen.CursorVisible();
  cursor_column_ = screen.CursorColumn();
  cursor_row_ = screen.CursorRow();
}

std::vector<CellRun> PaintedRuns(const TextScreen& screen, const GlyphAtlas& atlas,
                                 bool cursor_on) {
  std::vector<CellRun> runs;
  const bool cursor_shown = cursor_on && screen.CursorVisible();
  for (int row = 1; row <= kScreenRows; ++row) {
    int first = 0;  // first column of the current run, 0 = none
    for (int column = 1; column <= screen.Width() + 1; ++column) {
      bool painted = false;
      if (column <= screen.Width()) {
        const Cell& cell = screen.At(column, row);
        // Bits 4 to 6 are the background. With an empty glyph, attribute 0x07 leaves the cell out
        // and 0x17 paints it; bit 7 is ignored, as in RasterizeCell.
        painted = (cell.attr & 0x70) != 0 || !atlas.Empty(cell.ch) ||
                  (cursor_shown && column == screen.CursorColumn() && row == screen.CursorRow());
      }
      if (painted && first == 0) first = column;
      if (!painted && first != 0) {
        runs.push_back(CellRun{row, first, column - 1});
        first = 0;
      }
    }
  }
  return runs;
}

std::vector<CellRect> DamageRects(std::span<const CellRun> runs, int screen_width, int scale,
                                  int left, int top) {
  std::vector<CellRect> rects;
  rects.reserve(runs.size());
  for (const CellRun& run : runs) {
    const CellRect a = CellArea(screen_width, run.first, run.row, scale, left, top);
    const CellRect b = CellArea(screen_width, run.last, run.row, scale, left, top);
    // From the left edge of the first cell to the right edge of the last. In 80 columns at scale
    // 1, run {2, 5, 6} has cells at x = 32 and x = 40, giving {32, 16, 16, 16}.
    rects.push_back(CellRect{a.x, a.y, b.x + b.w - a.x, a.h});
  }
  return rects;
}

Placement PlaceScreen(int width, int height) {
  int w = kRasterWidth, h = kRasterHeight;
  // The side that limits the picture fills the target; the other keeps the
  // shape, to the nearest pixel.
  if (static_cast<int64_t>(width) * kRasterHeight <= static_cast<int64_t>(height) * kRasterWidth) {
    w = width;
    h = static_cast<int>((static_cast<int64_t>(width) * kRasterHeight + kRasterWidth / 2) /
                         kRasterWidth);
  } else {
    // Height limits here. A 1920 x 1080 target gives w = (1080 * 640 + 200) / 400 = 1728, where
    // the added 200 rounds to nearest, and so a left margin of 96.
    h = height;
    w = static_cast<int>((static_cast<int64_t>(height) * kRasterWidth + kRasterHeight / 2) /
                         kRasterHeight);
  }
  if (w < kRasterWidth || h < kRasterHeight) {
    w = kRasterWidth;
    h = kRasterHeight;
  }
  // The margins turn negative when the target is smaller than the minimum: 600 pixels across give
  // left = -20, cutting 20 pixels from each side.
  return Placement{(width - w) / 2, (height - h) / 2, w, h};
}

std::optional<std::pair<int, int>> CellAtPixel(int screen_width, int x, int y, int width,
                                               int height) {
  if (screen_width <= 0) return std::nullopt;
  const Placement place = PlaceScreen(width, height);
  const int px = x - place.left;
  const int py = y - place.top;
  if (px < 0 || py < 0 || px >= place.width || py >= place.height) return std::nullopt;
  // The screen pixel under the target pixel's centre.
  const auto sx = static_cast<int>((2 * static_cast<int64_t>(px) + 1) * kRasterWidth /
                                   (2 * static_cast<int64_t>(place.width)));
  // Doubling both sides keeps the half pixel in whole numbers. At height 1080, py = 540 gives 1081
  // * 400 / 2160 = 200, which is text row 200 / 16 + 1 = 13. The result stays below 400 because 2
  // * py + 1 is less than twice the height.
  const auto sy = static_cast<int>((2 * static_cast<int64_t>(py) + 1) * kRasterHeight /
                                   (2 * static_cast<int64_t>(place.height)));
  return std::pair<int, int>{sx / (kRasterWidth / screen_width) + 1, sy / kGlyphHeight + 1};
}

void RasterizeCell(const TextScreen& screen, const GlyphAtlas& atlas, int column, int row,
                   bool cursor_on, const PixelTarget& target, int scale, int left, int top) {
  const Cell& cell = screen.At(column, row);
  // Indexed by a glyph bit: 0 is the background, 1 the foreground. Attribute 0x1E gives palette
  // entries 1 and 14.
  const uint32_t colours[2] = {target.palette[(cell.attr >> 4) & 0x07],
                               target.palette[cell.attr & 0x0F]};
  const bool cursor_here = cursor_on && screen.CursorVisible() && column == screen.CursorColumn() &&
                           row == screen.CursorRow();
  const CellRect area = CellArea(screen.Width(), column, row, scale, left, top);
  const int dot = area.w / kGlyphWidth;  // target pixels per glyph pixel, across
  // Covers the horizontal direction only; rows above or below the target are dropped one by one in
  // the loop.
  const bool inside = area.x >= 0 && area.x + area.w <= target.width;
  const int x0 = std::max(area.x, 0);
  const int x1 = std::min(area.x + area.w, target.width);
  for (int glyph_row = 0; glyph_row < kGlyphHeight; ++glyph_row) {
    uint8_t bits = atlas.Row(cell.ch, glyph_row);
    // A full row of set bits replaces the glyph's own, so the cursor takes the foreground colour
    // across the whole cell.
    if (cursor_here && glyph_row >= kCursorTop && glyph_row <= kCursorBottom) bits = 0xFF;
    const uint32_t* first_line = nullptr;  // the glyph row drawn once, then copied
    for (int repeat = 0; repeat < scale; ++repeat) {
      const int ty = area.y + glyph_row * scale + repeat;
      // first_line stays null for skipped rows, so the first visible repeat is the one drawn and
      // the later ones copy it.
      if (ty < 0 || ty >= target.height) continue;
      uint32_t* line = target.pixels + static_cast<ptrdiff_t>(ty) * target.pitch;
      if (first_line != nullptr) {
        std::copy(first_line + x0, first_line + x1, line + x0);
        continue;
      }
      if (inside) {
        uint32_t* out = line + area.x;
        for (int x = 0; x < kGlyphWidth; ++x) {
          // fill_n returns the position after what it wrote, so the eight fills follow one another
          // and cover the cell's 8 * dot pixels.
          out = std::fill_n(out, dot, colours[(bits >> (7 - x)) & 1]);
        }
      } else {
        for (int tx = x0; tx < x1; ++tx) {
          // Works back from the target pixel to the glyph bit. With dot = 2, the pixel 5 to the
          // right of the cell's edge belongs to glyph pixel 2, which is bit 5.
          line[tx] = colours[(bits >> (7 - (tx - area.x) / dot)) & 1];
        }
      }
      first_line = line;
    }
  }
}

void RasterizeScreen(const TextScreen& screen, const GlyphAtlas& atlas, bool cursor_on,
                     std::span<uint32_t> pixels) {
  // A buffer too small for the whole picture is left untouched rather than partly drawn.
  if (pixels.size() < static_cast<size_t>(kRasterWidth) * kRasterHeight) return;
  PixelTarget target{pixels.data(), kRasterWidth, kRasterWidth, kRasterHeight, {}};
  // The top byte is set to 0xFF here once, so the cell drawing can store palette entries as they
  // are.
  for (size_t i = 0; i < kPcPalette.size(); ++i) target.palette[i] = 0xFF000000 | kPcPalette[i];
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= screen.Width(); ++column) {
      RasterizeCell(screen, atlas, column, row, cursor_on, target, 1, 0, 0);
    }
  }
}

}  // namespace zq
