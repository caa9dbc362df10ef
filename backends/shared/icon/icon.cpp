#include "backends/shared/icon/icon.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zq {

namespace {

constexpr int kCell = kRasterWidth / 40;  // a 40-column cell is 16 x 16 pixels
// The attributes the playfield gives them: white frames, yellow numbers, on
// blue; the blank cell a blue block; the shadow a black block on blue.
constexpr uint8_t kFrameAttr = 0x1F;
constexpr uint8_t kNumberAttr = 0x1E;
constexpr uint8_t kBlankAttr = 0x11;
constexpr uint8_t kShadowAttr = 0x10;
constexpr uint8_t kBlock = 0xDB;

// The solved board's frame in code page 437; '.' a number cell's blank.
constexpr std::array<const char*, kIconBoardHeight> kBoard = {
    "\xDA\xC4\xC4\xC2\xC4\xC4\xC2\xC4\xC4\xBF",  // ┌──┬──┬──┐
    "\xB3.1\xB3.2\xB3.3\xB3",                    // │ 1│ 2│ 3│
    "\xC3\xC4\xC4\xC5\xC4\xC4\xC5\xC4\xC4\xB4",  // ├──┼──┼──┤
    "\xB3.4\xB3.5\xB3.6\xB3",                    // │ 4│ 5│ 6│
    "\xC3\xC4\xC4\xC5\xC4\xC4\xC5\xC4\xC4\xB4",  // ├──┼──┼──┤
    "\xB3.7\xB3.8\xB3##\xB3",                    // │ 7│ 8│██│ (the blank)
    "\xC0\xC4\xC4\xC1\xC4\xC4\xC1\xC4\xC4\xD9",  // └──┴──┴──┘
};

void Put(TextScreen& screen, int column, int row, uint8_t ch, uint8_t attr) {
  screen.PutCell((row - 1) * screen.Width() + (column - 1), Cell{ch, attr});
}

Image Crop(const Image& from, int left, int top, int width, int height) {
  Image out{width, height, {}};
  out.pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.pixels.push_back(from.At(left + x, top + y));
  return out;
}

// The board and its shadow, cut to them.
Image BoardPixels(const Image& screen) {
  return Crop(screen, (kIconBoardColumn - 1) * kCell, (kIconBoardRow - 1) * kCell,
              (kIconBoardWidth + 1) * kCell, (kIconBoardHeight + 1) * kCell);
}

}  // namespace

TextScreen IconScreen() {
  TextScreen screen;
  screen.SetMode(TextMode::k40Columns);
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= screen.Width(); ++column)
      Put(screen, column, row, kBlock, kIconFieldColour);
  for (int y = 0; y < kIconBoardHeight; ++y) {
    for (int x = 0; x < kIconBoardWidth; ++x) {
      const auto ch = static_cast<uint8_t>(kBoard[static_cast<size_t>(y)][x]);
      const int column = kIconBoardColumn + x, row = kIconBoardRow + y;
      if (ch == '#')
        Put(screen, column, row, kBlock, kBlankAttr);
      else if (ch == '.')
        Put(screen, column, row, ' ', kNumberAttr);
      else if (ch >= '0' && ch <= '9')
        Put(screen, column, row, ch, kNumberAttr);
      else
        Put(screen, column, row, ch, kFrameAttr);
    }
  }
  // The shadow: the column right of the frame and the row below it, each
  // one cell down and right of the frame's corner.
  for (int y = 1; y <= kIconBoardHeight; ++y)
    Put(screen, kIconBoardColumn + kIconBoardWidth, kIconBoardRow + y, kBlock, kShadowAttr);
  for (int x = 1; x <= kIconBoardWidth; ++x)
    Put(screen, kIconBoardColumn + x, kIconBoardRow + kIconBoardHeight, kBlock, kShadowAttr);
  return screen;
}

Image RasterizeIcon(const GlyphAtlas& atlas) {
  Image image{kRasterWidth, kRasterHeight, {}};
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  RasterizeScreen(IconScreen(), atlas, false, image.pixels);
  for (uint32_t& p : image.pixels) p &= 0xFFFFFF;
  return image;
}

Image Resample(const Image& source, int width, int height) {
  const int factor = std::max({1, (2 * width + source.width - 1) / source.width,
                               (2 * height + source.height - 1) / source.height});
  const int64_t sw = int64_t{source.width} * factor, sh = int64_t{source.height} * factor;
  Image out{width, height, {}};
  out.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  // In units of 1 / width (or 1 / height) source pixels, so that every edge
  // is a whole number.
  for (int oy = 0; oy < height; ++oy) {
    for (int ox = 0; ox < width; ++ox) {
      std::array<int64_t, 3> sum{};
      const int64_t x0 = int64_t{ox} * sw, x1 = int64_t{ox + 1} * sw;
      const int64_t y0 = int64_t{oy} * sh, y1 = int64_t{oy + 1} * sh;
      for (int64_t sy = y0 / height; sy * height < y1; ++sy) {
        const int64_t wy = std::min(y1, (sy + 1) * height) - std::max(y0, sy * height);
        for (int64_t sx = x0 / width; sx * width < x1; ++sx) {
          const int64_t wx = std::min(x1, (sx + 1) * width) - std::max(x0, sx * width);
          const uint32_t p =
              source.At(static_cast<int>(sx / factor), static_cast<int>(sy / factor));
          for (size_t c = 0; c < 3; ++c) sum[c] += ((p >> (16 - 8 * c)) & 0xFF) * wx * wy;
        }
      }
      const int64_t area = sw * sh;
      uint32_t p = 0;
      for (size_t c = 0; c < 3; ++c)
        p = (p << 8) | static_cast<uint32_t>((sum[c] + area / 2) / area);
      out.pixels[static_cast<size_t>(oy) * static_cast<size_t>(width) + static_cast<size_t>(ox)] =
          p;
    }
  }
  return out;
}

Image PlainIcon(const GlyphAtlas& atlas, int size) {
  const Image screen = RasterizeIcon(atlas);
  const int width = (kIconBoardWidth + 1) * kCell;
  const int height = (kIconBoardHeight + 1) * kCell;
  const int side = width + kCell;  // half a cell of field on the left and right
  const Image square = Crop(screen, (kIconBoardColumn - 1) * kCell - (side - width) / 2,
                            (kIconBoardRow - 1) * kCell - (side - height) / 2, side, side);
  return Resample(square, size, size);
}

Image MaskableIcon(const GlyphAtlas& atlas, int size) {
  const Image board = BoardPixels(RasterizeIcon(atlas));
  // The board's corners on a circle a little inside the safe one, so that
  // rounding to whole pixels keeps them in.
  const double radius = kSafeZone / 2 * size * 0.96;
  const double scale = radius / std::hypot(board.width / 2.0, board.height / 2.0);
  const int width = std::max(1, static_cast<int>(board.width * scale));
  const int height = std::max(1, static_cast<int>(board.height * scale));
  const Image scaled = Resample(board, width, height);
  Image out{size, size, {}};
  out.pixels.assign(static_cast<size_t>(size) * static_cast<size_t>(size),
                    kPcPalette[kIconFieldColour] & 0xFFFFFF);
  const int left = (size - width) / 2, top = (size - height) / 2;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.pixels[static_cast<size_t>(top + y) * static_cast<size_t>(size) +
                 static_cast<size_t>(left + x)] = scaled.At(x, y);
  return out;
}

}  // namespace zq
