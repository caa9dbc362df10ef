// The screen at any window size: the picture fills the limiting side with
// the screen's shape, each screen pixel a sharp block with at most one
// blended target pixel at its edge, the pointer on the cell drawn under it,
// and a change redrawn exactly where it shows.
#include "backends/shared/raster/sharp_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "backends/shared/raster/text_raster.h"

namespace zq {
namespace {

struct Size {
  int width, height;
};
// 1x, the 1.7x of a 1100 x 700 window, a square window, full screens.
constexpr Size kSizes[] = {{640, 400},   {1100, 700},  {1000, 1000}, {1280, 800},
                           {1600, 1000}, {1920, 1080}, {1366, 768},  {2560, 1440}};

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

std::vector<uint32_t> Picture(const SharpScaler& scaler, const std::vector<uint32_t>& source) {
  std::vector<uint32_t> out(static_cast<size_t>(scaler.Width()) *
                            static_cast<size_t>(scaler.Height()));
  scaler.Scale(source.data(), kRasterWidth, CellRect{0, 0, scaler.Width(), scaler.Height()},
               out.data(), scaler.Width());
  return out;
}

// Every other screen pixel white (across, down or both): the hardest
// pictures to keep sharp.
std::vector<uint32_t> PixelChecker(bool across = true, bool down = true) {
  std::vector<uint32_t> source(static_cast<size_t>(kRasterWidth) * kRasterHeight);
  for (int y = 0; y < kRasterHeight; ++y)
    for (int x = 0; x < kRasterWidth; ++x)
      source[static_cast<size_t>(y * kRasterWidth + x)] =
          ((across ? x : 0) + (down ? y : 0)) % 2 ? kWhite : kBlack;
  return source;
}

TEST(SharpScaler, ThePictureFillsTheLimitingSideWithTheScreensShape) {
  for (const Size size : kSizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const Placement place = PlaceScreen(size.width, size.height);
    const bool wide = size.width * 400 > size.height * 640;  // the height limits
    if (wide) {
      EXPECT_EQ(place.height, size.height);
    } else {
      EXPECT_EQ(place.width, size.width);
    }
    EXPECT_NEAR(place.width * 400.0 / place.height, 640.0, 1.0);
    EXPECT_LE(place.width, size.width);
    EXPECT_LE(place.height, size.height);
    // Centred.
    EXPECT_LE(std::abs((size.width - place.width) - 2 * place.left), 1);
    EXPECT_LE(std::abs((size.height - place.height) - 2 * place.top), 1);
  }
  // Smaller than the screen: the screen at 1x, its middle shown.
  const Placement small = PlaceScreen(600, 300);
  EXPECT_EQ(small.width, 640);
  EXPECT_EQ(small.left, -20);
  EXPECT_EQ(small.top, -50);
}

TEST(SharpScaler, EachScreenPixelIsASharpBlockWithAtMostOneBlendedPixelAtItsEdge) {
  for (const Size size : kSizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const Placement place = PlaceScreen(size.width, size.height);
    const SharpScaler scaler(place.width, place.height);
    const bool whole = place.width % kRasterWidth == 0;
    auto blended = [](uint32_t c) { return c != kWhite && c != kBlack; };
    // Along a row and down a column: a blended pixel only where an edge
    // between two screen pixels falls inside it (so one at most per edge),
    // each pure block no wider than the scale says.
    for (const bool across : {true, false}) {
      // Stripes one screen pixel wide, across the axis looked along.
      const std::vector<uint32_t> out = Picture(scaler, PixelChecker(across, !across));
      const int n = across ? place.width : place.height;
      const int source_n = across ? kRasterWidth : kRasterHeight;
      const double scale = static_cast<double>(n) / source_n;
      const int line = across ? place.height / 3 : place.width / 3;
      int blends = 0, run = 0;
      uint32_t previous = 0x123456;
      for (int i = 0; i < n; ++i) {
        const uint32_t c = across ? out[static_cast<size_t>(line * place.width + i)]
                                  : out[static_cast<size_t>(i * place.width + line)];
        if (blended(c)) {
          ++blends;
          // The first edge at or after the pixel's left side: inside it.
          const double edge = std::ceil(i / scale - 1e-9) * scale;
          ASSERT_LT(edge, i + 1 - 1e-9) << "a blended pixel with no edge in it at " << i;
          run = 0;
        } else {
          run = c == previous ? run + 1 : 1;
          ASSERT_LE(run, static_cast<int>(scale) + 1) << "a block too wide at " << i;
        }
        previous = c;
      }
      EXPECT_LT(blends, source_n);
      if (whole) {
        EXPECT_EQ(blends, 0) << "a whole factor blends nothing";
      }
    }
  }
}

TEST(SharpScaler, ThePointerIsOnTheCellDrawnUnderIt) {
  // Cells in a checker of black and white full blocks: every pure pixel's
  // colour tells the parity of the cell it shows.
  for (const int columns : {40, 80}) {
    const int cell_width = kRasterWidth / columns;
    std::vector<uint32_t> source(static_cast<size_t>(kRasterWidth) * kRasterHeight);
    for (int y = 0; y < kRasterHeight; ++y)
      for (int x = 0; x < kRasterWidth; ++x)
        source[static_cast<size_t>(y * kRasterWidth + x)] =
            (x / cell_width + y / kGlyphHeight) % 2 ? kWhite : kBlack;
    for (const Size size : kSizes) {
      SCOPED_TRACE(testing::Message()
                   << columns << " columns, " << size.width << " x " << size.height);
      const Placement place = PlaceScreen(size.width, size.height);
      const SharpScaler scaler(place.width, place.height);
      const std::vector<uint32_t> out = Picture(scaler, source);
      int checked = 0;
      for (int y = 0; y < place.height; y += 3) {
        for (int x = 0; x < place.width; ++x) {
          const uint32_t c = out[static_cast<size_t>(y * place.width + x)];
          const auto cell =
              CellAtPixel(columns, place.left + x, place.top + y, size.width, size.height);
          ASSERT_TRUE(cell.has_value()) << x << "," << y;
          if (c != kWhite && c != kBlack) continue;  // a blend of two cells
          ASSERT_EQ((cell->first - 1 + cell->second - 1) % 2 ? kWhite : kBlack, c)
              << "pixel " << x << "," << y << " cell " << cell->first << "," << cell->second;
          ++checked;
        }
      }
      EXPECT_GT(checked, place.width * place.height / 3 / 2);
      // The margins are no cell.
      if (place.left > 0) {
        EXPECT_FALSE(CellAtPixel(columns, place.left - 1, place.top, size.width, size.height));
      }
      if (place.top > 0) {
        EXPECT_FALSE(CellAtPixel(columns, place.left, place.top - 1, size.width, size.height));
      }
      EXPECT_FALSE(
          CellAtPixel(columns, place.left + place.width, place.top, size.width, size.height));
      EXPECT_FALSE(
          CellAtPixel(columns, place.left, place.top + place.height, size.width, size.height));
    }
  }
}

// A changed cell redraws only its covering rectangle, and every pixel that
// shows the change lies in it.
TEST(SharpScaler, TheCoveringRectangleHoldsEveryPixelAChangeShows) {
  const std::vector<uint32_t> before = PixelChecker();
  const CellRect changes[] = {
      {0, 0, 16, 16}, {304, 144, 16, 16}, {632, 384, 8, 16}, {8, 0, 632, 16}};
  for (const Size size : kSizes) {
    const Placement place = PlaceScreen(size.width, size.height);
    const SharpScaler scaler(place.width, place.height);
    const std::vector<uint32_t> old_picture = Picture(scaler, before);
    for (const CellRect& change : changes) {
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", change at "
                                      << change.x << "," << change.y);
      std::vector<uint32_t> after = before;
      for (int y = change.y; y < change.y + change.h; ++y)
        for (int x = change.x; x < change.x + change.w; ++x)
          after[static_cast<size_t>(y * kRasterWidth + x)] = 0x5555FF;
      const std::vector<uint32_t> new_picture = Picture(scaler, after);
      const CellRect cover = scaler.Covering(change);
      // Scaling just the covering rectangle gives the new picture there.
      std::vector<uint32_t> patch(static_cast<size_t>(cover.w) * static_cast<size_t>(cover.h));
      scaler.Scale(after.data(), kRasterWidth, cover, patch.data(), cover.w);
      for (int y = 0; y < place.height; ++y) {
        for (int x = 0; x < place.width; ++x) {
          const size_t i = static_cast<size_t>(y * place.width + x);
          const bool inside =
              x >= cover.x && x < cover.x + cover.w && y >= cover.y && y < cover.y + cover.h;
          if (!inside) {
            ASSERT_EQ(old_picture[i], new_picture[i])
                << "outside the rectangle at " << x << "," << y;
          } else {
            ASSERT_EQ(patch[static_cast<size_t>((y - cover.y) * cover.w + x - cover.x)],
                      new_picture[i]);
          }
        }
      }
      // Not much more than the change itself: a pixel's blend each side.
      const double scale = static_cast<double>(place.width) / kRasterWidth;
      EXPECT_LE(cover.w, change.w * scale + 3);
      EXPECT_LE(cover.h, change.h * scale + 3);
    }
  }
}

}  // namespace
}  // namespace zq
