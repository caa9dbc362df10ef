// The game's icon as pixels: a solved 3 x 3 board with its shadow on the
// playfield's light blue, drawn with the console font as the window draws
// the playfield. One drawer for the window's own icon, the installed icons
// and the page's; writing them to files is the caller's.
#pragma once

#include <cstdint>
#include <vector>

#include "backends/shared/raster/text_raster.h"
#include "console/text_screen.h"

namespace zq {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row after row
  uint32_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Where the icon's board lies on its 40-column screen: the playfield's
// place for a 3 x 3 board, its frame's top left cell (1-based).
inline constexpr int kIconBoardColumn = 16;
inline constexpr int kIconBoardRow = 9;
// The board's frame in cells, and its shadow one cell right and down.
inline constexpr int kIconBoardWidth = 10;
inline constexpr int kIconBoardHeight = 7;
inline constexpr int kIconFieldColour = 9;  // light blue

// The text screen the icon is drawn from: the light blue field and the
// solved board.
TextScreen IconScreen();

// The screen at scale 1, its cells 16 x 16 pixels.
Image RasterizeIcon(const GlyphAtlas& atlas);

// Scaled to width x height by a box filter: each output pixel is the average
// of the source area it covers, partly covered pixels by their share. The
// source is first enlarged by whole pixels to at least twice the target, so
// that enlarging keeps the glyphs' edges and shrinking averages them.
Image Resample(const Image& source, int width, int height);

// The icon of side `size`: the board and its shadow with half a cell of
// field left and right, centred.
Image PlainIcon(const GlyphAtlas& atlas, int size);

// A launcher may cut the icon to any shape that holds the central circle of
// 80 % of its side: the board and its shadow inside that circle, the field
// to every edge.
inline constexpr double kSafeZone = 0.8;
Image MaskableIcon(const GlyphAtlas& atlas, int size);

}  // namespace zq
