/*
 * Scales a press to a canvas pixel, then looks up the text cell there; any failed check gives no
 * click.
 */
#include "backends/web/canvas_press.h"

#include <cmath>

#include "backends/shared/raster/text_raster.h"

namespace zq {

std::optional<Click> ClickForPress(const CanvasPress& press, int screen_width) {
  if (press.button != 0 || press.scale < 1 || !(press.device_ratio > 0)) return std::nullopt;
  // CSS pixels to device pixels to canvas pixels; the canvas has no margins.
  const double x = std::floor(press.x * press.device_ratio / press.scale);
  const double y = std::floor(press.y * press.device_ratio / press.scale);
  // A press at -0.5 was floored to -1 and is refused, where the cast alone would give 0; the
  // negated test also refuses NaN.
  if (!(x >= 0 && x < kRasterWidth && y >= 0 && y < kRasterHeight)) return std::nullopt;
  const auto cell = CellAtPixel(screen_width, static_cast<int>(x), static_cast<int>(y),
                                kRasterWidth, kRasterHeight);
  if (!cell) return std::nullopt;
  return Click{cell->first, cell->second};
}

}  // namespace zq
