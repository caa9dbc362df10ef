#include "backends/web/canvas_press.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zq {
namespace {

TEST(WebCanvasPress, PressesToCells) {
  struct Case {
    int columns;
    CanvasPress press;
    std::optional<Click> click;
  };
  const double nan = std::nan("");
  const std::vector<Case> cases = {
      // One canvas pixel to the CSS pixel: 8 x 16 cells in 80 columns.
      {80, {0, 0, 0, 1, 1}, Click{1, 1}},
      {80, {0, 7.9, 15.9, 1, 1}, Click{1, 1}},
      {80, {0, 8, 16, 1, 1}, Click{2, 2}},
      {80, {0, 639.5, 399.5, 1, 1}, Click{80, 25}},
      {80, {0, 640, 0, 1, 1}, std::nullopt},
      {80, {0, 0, 400, 1, 1}, std::nullopt},
      {80, {0, -0.5, 3, 1, 1}, std::nullopt},
      {80, {0, 3, -0.5, 1, 1}, std::nullopt},
      // 40 columns: each cell twice as wide, 16 x 16 canvas pixels.
      {40, {0, 15.9, 0, 1, 1}, Click{1, 1}},
      {40, {0, 16, 0, 1, 1}, Click{2, 1}},
      {40, {0, 639, 399, 1, 1}, Click{40, 25}},
      // Scale 2 on a plain display: the canvas is 1280 x 800 CSS pixels.
      {40, {0, 31.9, 31.9, 1, 2}, Click{1, 1}},
      {40, {0, 32, 32, 1, 2}, Click{2, 2}},
      {40, {0, 16 * 16 * 2 + 1, 9 * 32 + 1, 1, 2}, Click{17, 10}},
      {40, {0, 1279.9, 799.9, 1, 2}, Click{40, 25}},
      {40, {0, 1280, 10, 1, 2}, std::nullopt},
      {80, {0, 1279.9, 10, 1, 2}, Click{80, 1}},
      // Two device pixels to the CSS pixel at scale 2: one CSS pixel a canvas pixel.
      {80, {0, 8, 16, 2, 2}, Click{2, 2}},
      {80, {0, 7.9, 15.9, 2, 2}, Click{1, 1}},
      // 1.5 device pixels to the CSS pixel at scale 3: two CSS pixels a canvas pixel.
      {80, {0, 16, 32, 1.5, 3}, Click{2, 2}},
      {80, {0, 15.9, 31.9, 1.5, 3}, Click{1, 1}},
      {40, {0, 1279.9, 799.9, 1.5, 3}, Click{40, 25}},
      {40, {0, 10, 800, 1.5, 3}, std::nullopt},
      // 1.25 at scale 1: the canvas is 512 x 320 CSS pixels.
      {80, {0, 511.9, 319.9, 1.25, 1}, Click{80, 25}},
      {80, {0, 512, 0, 1.25, 1}, std::nullopt},
      // Only the main button: not the middle or right one, nor the back and forward ones.
      {80, {1, 8, 16, 1, 1}, std::nullopt},
      {80, {2, 8, 16, 1, 1}, std::nullopt},
      {80, {3, 8, 16, 1, 1}, std::nullopt},
      {80, {4, 8, 16, 1, 1}, std::nullopt},
      {80, {-1, 8, 16, 1, 1}, std::nullopt},
      // No fit yet, or a point the page could not place, or no screen.
      {80, {0, 8, 16, 1, 0}, std::nullopt},
      {80, {0, 8, 16, 0, 1}, std::nullopt},
      {80, {0, nan, 16, 1, 1}, std::nullopt},
      {80, {0, 8, nan, 1, 1}, std::nullopt},
      {0, {0, 8, 16, 1, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " columns, button " << c.press.button << " at ("
                                    << c.press.x << ", " << c.press.y << "), ratio "
                                    << c.press.device_ratio << ", scale " << c.press.scale);
    EXPECT_EQ(ClickForPress(c.press, c.columns), c.click);
  }
}

}  // namespace
}  // namespace zq
