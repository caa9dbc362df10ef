// The text screen as the pixels of a 640 x 400 canvas, redrawn cell by cell
// where it changed, with the rectangle the page has to copy to the canvas.
// Pure, so it is tested natively; the drawing itself is the window's
// (backends/shared/raster/text_raster.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "backends/shared/raster/text_raster.h"
#include "console/text_screen.h"

namespace zq {

// A colour 0xRRGGBB as a pixel of a canvas ImageData: its bytes are R, G,
// B, A, which a little-endian 32-bit word holds in reverse.
constexpr uint32_t CanvasPixel(uint32_t rgb) {
  return 0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
}

// The 16 PC colours (the window's VGA palette) as canvas pixels.
std::array<uint32_t, 16> CanvasPalette();

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

class CanvasFrame {
 public:
  explicit CanvasFrame(const GlyphAtlas& atlas);

  // Draws the cells that differ from the last update (all of them the first
  // time and after a mode switch) and the cursor when `cursor_on` and the
  // screen shows it. Returns the rectangle that changed, if anything did.
  std::optional<PixelRect> Update(const TextScreen& screen, bool cursor_on);

  // kRasterWidth x kRasterHeight canvas pixels, row after row.
  std::span<const uint32_t> Pixels() const { return pixels_; }

 private:
  const GlyphAtlas& atlas_;
  std::array<uint32_t, 16> palette_;
  std::vector<uint32_t> pixels_;
  ShownScreen shown_;
};

}  // namespace zq
