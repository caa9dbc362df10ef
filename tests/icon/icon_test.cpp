// The one icon drawer: its picture is the playfield's, the maskable icon
// keeps the board inside the safe circle, and the scaling averages as it
// says.
#include "backends/shared/icon/icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "backends/scripted/scripted_backend.h"
#include "backends/shared/raster/psf_font.h"
#include "console/console.h"
#include "core/board.h"
#include "display/playfield.h"

namespace zq {
namespace {

std::optional<GlyphAtlas> ConsoleFontAtlas() {
  std::string error;
  const auto font = PsfFont::Load(std::string(ZQ_FONT_DIR) + "/default8x16.psf.gz", error);
  if (!font) {
    ADD_FAILURE() << error;
    return std::nullopt;
  }
  return GlyphAtlas(*font);
}

constexpr uint32_t kField = kPcPalette[kIconFieldColour] & 0xFFFFFF;

// The pixels that are not the field's colour, as a box [left, right) x
// [top, bottom); empty (left == right) if there are none.
struct Box {
  int left, top, right, bottom;
};
Box GlyphBox(const Image& image) {
  Box box{image.width, image.height, 0, 0};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) == kField) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
             std::max(box.bottom, y + 1)};
    }
  }
  if (box.right == 0) box = {0, 0, 0, 0};
  return box;
}

TEST(IconScreen, IsThePlayfieldOfTheSolvedThreeByThreeBoard) {
  ScriptedBackend backend;
  backend.SetLinger(1'000'000'000);  // the wipe's pauses are virtual time
  Console con(backend, ConsoleOptions{{}, 1});
  BoardState board;
  ResetBoard(board, 3);
  DrawPlayfield(con, ComputeBoardOrigin(board.size), board,
                PlayfieldLook{"\xDB", kIconFieldColour, false, false}, WipeKind::kFromCentre);
  const TextScreen icon = IconScreen();
  ASSERT_EQ(icon.Width(), con.Screen().Width());
  // The board, its shadow and a ring of field around them.
  for (int row = kIconBoardRow - 1; row <= kIconBoardRow + kIconBoardHeight + 1; ++row) {
    for (int column = kIconBoardColumn - 1; column <= kIconBoardColumn + kIconBoardWidth + 1;
         ++column) {
      const Cell& want = con.Screen().At(column, row);
      const Cell& got = icon.At(column, row);
      EXPECT_TRUE(got == want) << "column " << column << ", row " << row << ": " << int(got.ch)
                               << "/" << int(got.attr) << ", the playfield has " << int(want.ch)
                               << "/" << int(want.attr);
    }
  }
}

TEST(MaskableIcon, TheBoardFillsTheSafeCircleAndTheFieldEveryEdge) {
  const auto atlas = ConsoleFontAtlas();
  ASSERT_TRUE(atlas);
  for (const int size : {48, 192, 512}) {
    SCOPED_TRACE(size);
    const Image icon = MaskableIcon(*atlas, size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    for (int i = 0; i < size; ++i) {
      EXPECT_EQ(icon.At(i, 0), kField);
      EXPECT_EQ(icon.At(i, size - 1), kField);
      EXPECT_EQ(icon.At(0, i), kField);
      EXPECT_EQ(icon.At(size - 1, i), kField);
    }
    const Box box = GlyphBox(icon);
    const double centre = size / 2.0, safe = kSafeZone / 2 * size;
    double farthest = 0;
    for (const int x : {box.left, box.right})
      for (const int y : {box.top, box.bottom})
        farthest = std::max(farthest, std::hypot(x - centre, y - centre));
    EXPECT_LE(farthest, safe) << "a corner of the board is outside the safe circle";
    EXPECT_GE(farthest, 0.9 * safe) << "the board is smaller than it need be";
  }
}

TEST(PlainIcon, TheBoardReachesHalfACellFromTheSidesAndIsTheScreensPixelsAtItsOwnSize) {
  const auto atlas = ConsoleFontAtlas();
  ASSERT_TRUE(atlas);
  // At 12 cells a side the icon is the screen's own pixels, cut out.
  constexpr int kCell = 16;
  const int side = 12 * kCell;
  const Image icon = PlainIcon(*atlas, side);
  const Image screen = RasterizeIcon(*atlas);
  const int left = (kIconBoardColumn - 1) * kCell - kCell / 2;
  const int top = (kIconBoardRow - 1) * kCell - 2 * kCell;
  int differing = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) differing += icon.At(x, y) != screen.At(left + x, top + y);
  EXPECT_EQ(differing, 0);
  const Box box = GlyphBox(icon);
  EXPECT_EQ(box.left, kCell / 2);
  EXPECT_EQ(box.right, side - kCell / 2);
}

struct ResampleCase {
  const char* what;
  Image source;
  int width, height;
  std::vector<uint32_t> expected;
};

TEST(Resample, AveragesTheAreaEachPixelCovers) {
  const uint32_t black = 0x000000, white = 0xFFFFFF, grey = 0x808080;  // 127.5 rounds up
  const ResampleCase cases[] = {
      {"the same size",
       {2, 2, {black, white, 0x123456, 0xABCDEF}},
       2,
       2,
       {black, white, 0x123456, 0xABCDEF}},
      {"a checker to one pixel", {2, 2, {black, white, white, black}}, 1, 1, {grey}},
      {"one pixel enlarged", {1, 1, {0x336699}}, 3, 2, std::vector<uint32_t>(6, 0x336699)},
      {"two to three: the middle shares both", {2, 1, {black, white}}, 3, 1, {black, grey, white}},
      {"channels apart", {2, 1, {0xFF0000, 0x0000FF}}, 1, 1, {0x800080}},
  };
  for (const ResampleCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Image out = Resample(c.source, c.width, c.height);
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    EXPECT_EQ(out.pixels, c.expected);
  }
}

}  // namespace
}  // namespace zq
