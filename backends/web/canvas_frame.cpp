/*
 * Keeps a pixel copy of the text screen across updates. Each update asks shown_ which cells to
 * repaint, rasterizes them into that copy and then records the screen as drawn. The bounding box
 * of the painted cells goes back to the caller.
 */
#include "backends/web/canvas_frame.h"

#include <algorithm>

namespace zq {

std::array<uint32_t, 16> CanvasPalette() {
  std::array<uint32_t, 16> palette{};
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = CanvasPixel(kPcPalette[i]);
  return palette;
}

CanvasFrame::CanvasFrame(const GlyphAtlas& atlas)
    : atlas_(atlas),
      palette_(CanvasPalette()),
      pixels_(static_cast<size_t>(kRasterWidth) * kRasterHeight, CanvasPixel(0)) {}

std::optional<PixelRect> CanvasFrame::Update(const TextScreen& screen, bool cursor_on) {
  const bool full = shown_.NeedsWholeFrame(screen);
  const bool cursor_now = cursor_on && screen.CursorVisible();
  const PixelTarget target{pixels_.data(), kRasterWidth, kRasterWidth, kRasterHeight, palette_};
  // The box starts inside out, so the first cell drawn sets all four edges, and with no cell drawn
  // right stays 0, below left.
  int left = kRasterWidth, top = kRasterHeight, right = 0, bottom = 0;
  auto draw = [&](int column, int row) {
    RasterizeCell(screen, atlas_, column, row, cursor_now, target, 1, 0, 0);
    const CellRect area = CellArea(screen.Width(), column, row, 1, 0, 0);
    left = std::min(left, area.x);
    top = std::min(top, area.y);
    right = std::max(right, area.x + area.w);
    bottom = std::max(bottom, area.y + area.h);
  };
  if (full) {
    for (int row = 1; row <= kScreenRows; ++row)
      for (int column = 1; column <= screen.Width(); ++column) draw(column, row);
  } else {
    for (const CellRun& run : shown_.ChangedRuns(screen, cursor_on))
      for (int column = run.first; column <= run.last; ++column) draw(column, run.row);
  }
  // Only after the loops: the changed runs are the difference from the state recorded here last
  // time.
  shown_.Drawn(screen, cursor_on);
  if (right <= left) return std::nullopt;
  return PixelRect{left, top, right - left, bottom - top};
}

}  // namespace zq
