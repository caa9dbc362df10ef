// The PC's text screen as pixels: 640 x 400, 8 x 16 glyph cells in 80
// columns, 16 x 16 in 40 columns (each glyph pixel twice as wide), VGA's 16
// colours. Pure, so it is tested without a window.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "backends/shared/raster/psf_font.h"
#include "console/text_screen.h"
#include "console/vga_palette.h"

namespace zq {

inline constexpr int kRasterWidth = 640;
inline constexpr int kRasterHeight = 400;
inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// The 16 colours as the VGA's default palette gives them (shared with the
// terminal's 24-bit colours).
inline constexpr const std::array<uint32_t, 16>& kPcPalette = kVgaPalette;

// The 256 code page 437 glyphs of a font as 8 x 16 bitmaps (a font of
// another size is scaled to it).
class GlyphAtlas {
 public:
  explicit GlyphAtlas(const PsfFont& font);
  // Bit 7 is the leftmost pixel.
  uint8_t Row(uint8_t ch, int y) const { return rows_[ch][static_cast<size_t>(y)]; }
  // The glyph has no pixels at all.
  bool Empty(uint8_t ch) const { return empty_[ch]; }
  // How many of the 256 bytes the font has no glyph for (drawn blank).
  int Missing() const { return missing_; }

 private:
  std::array<std::array<uint8_t, kGlyphHeight>, 256> rows_{};
  std::array<bool, 256> empty_{};
  int missing_ = 0;
};

// 32-bit pixels to draw into, with the 16 colours already in their format.
struct PixelTarget {
  uint32_t* pixels = nullptr;
  int pitch = 0;  // pixels from one row to the next
  int width = 0;
  int height = 0;
  std::array<uint32_t, 16> palette{};
};

// Where a cell lands: the screen's 640 x 400 times `scale`, its top left at
// (left, top) of the target.
struct CellRect {
  int x, y, w, h;
};
CellRect CellArea(int screen_width, int column, int row, int scale, int left, int top);

// A run of cells on one row, first to last column inclusive (1-based).
struct CellRun {
  int row, first, last;
  bool operator==(const CellRun&) const = default;
};

// What a frame must redraw and send to the display: the runs of cells that
// differ between the screen on view and the next one (character or
// colours), or that the cursor left, entered or blinked in (`cursor_cells`,
// as (column, row)). Both screens must have the same width.
std::vector<CellRun> ChangedRuns(const TextScreen& shown, const TextScreen& next,
                                 std::span<const std::pair<int, int>> cursor_cells);
// What a display (the window, the page's canvas) shows of the text screen,
// so that a frame redraws only what changed: the cells and the cursor as
// last drawn.
class ShownScreen {
 public:
  // Nothing is drawn yet, or `next` has another width: draw it whole.
  bool NeedsWholeFrame(const TextScreen& next) const {
    return !valid_ || drawn_.Width() != next.Width();
  }
  // The runs to redraw for `next` with the cursor drawn when `cursor_on`
  // (its phase; the screen's own visibility is applied here): the cells
  // that changed, and those the cursor left or entered, or blinked in.
  std::vector<CellRun> ChangedRuns(const TextScreen& next, bool cursor_on) const;
  // `screen` is now on view, the cursor drawn when `cursor_on`.
  void Drawn(const TextScreen& screen, bool cursor_on);
  // Whether the cursor as drawn differs from `cursor_on` for `screen`.
  bool CursorDiffers(const TextScreen& screen, bool cursor_on) const {
    return (cursor_on && screen.CursorVisible()) != cursor_drawn_;
  }

 private:
  TextScreen drawn_;
  bool valid_ = false;
  bool cursor_drawn_ = false;
  int cursor_column_ = 0;
  int cursor_row_ = 0;
};

// The cursor's blink: on, then off, this long each, from time 0.
inline constexpr int64_t kCursorBlink = 250;
template <typename Time>
constexpr bool CursorPhaseOn(Time now) {
  return static_cast<int64_t>(now / kCursorBlink) % 2 == 0;
}
// The time of the blink's next change after `now`.
inline int64_t NextCursorChange(int64_t now) { return (now / kCursorBlink + 1) * kCursorBlink; }
inline double NextCursorChange(double now) {
  return (std::floor(now / kCursorBlink) + 1) * kCursorBlink;
}

// What a whole frame drawn on black must paint: the runs of cells that are
// not plain black (a glyph with no pixels, such as the space, on a black
// background, and not under the shown cursor, `cursor_on`).
std::vector<CellRun> PaintedRuns(const TextScreen& screen, const GlyphAtlas& atlas, bool cursor_on);
// The rectangles those runs cover at this scale and placement.
std::vector<CellRect> DamageRects(std::span<const CellRun> runs, int screen_width, int scale,
                                  int left, int top);

// Where the screen is shown in a target of width x height pixels: the
// largest picture of the screen's shape that fits (its sides rounded to
// whole pixels), centred; never smaller than 640 x 400 (a smaller target
// shows the middle of it).
struct Placement {
  int left, top, width, height;
};
Placement PlaceScreen(int width, int height);
// The text cell under the pointer at (x, y) of such a target: the column
// and row (1-based) whose pixels are drawn there, or nothing in the margins.
std::optional<std::pair<int, int>> CellAtPixel(int screen_width, int x, int y, int width,
                                               int height);

// Draws one cell (1-based column and row) of the screen. The cursor, when
// `cursor_on` and the screen shows it in this cell, is the VGA's underline
// in the cell's foreground colour. Pixels outside the target are skipped.
void RasterizeCell(const TextScreen& screen, const GlyphAtlas& atlas, int column, int row,
                   bool cursor_on, const PixelTarget& target, int scale, int left, int top);

// The whole screen at scale 1 into `pixels` (kRasterWidth x kRasterHeight,
// 0xFFRRGGBB, row after row).
void RasterizeScreen(const TextScreen& screen, const GlyphAtlas& atlas, bool cursor_on,
                     std::span<uint32_t> pixels);

}  // namespace zq
