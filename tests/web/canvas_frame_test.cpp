#include "backends/web/canvas_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "backends/web/embedded_font.h"

namespace zq {
namespace {

// The bytes a canvas reads for a pixel: R, G, B, A.
std::array<uint8_t, 4> Bytes(uint32_t pixel) {
  std::array<uint8_t, 4> out{};
  std::memcpy(out.data(), &pixel, 4);
  return out;
}

TEST(WebCanvas, TheSixteenColoursInCanvasByteOrder) {
  const std::array<std::array<uint8_t, 3>, 16> vga = {{{0x00, 0x00, 0x00},
                                                       {0x00, 0x00, 0xAA},
                                                       {0x00, 0xAA, 0x00},
                                                       {0x00, 0xAA, 0xAA},
                                                       {0xAA, 0x00, 0x00},
                                                       {0xAA, 0x00, 0xAA},
                                                       {0xAA, 0x55, 0x00},  // brown
                                                       {0xAA, 0xAA, 0xAA},
                                                       {0x55, 0x55, 0x55},
                                                       {0x55, 0x55, 0xFF},
                                                       {0x55, 0xFF, 0x55},
                                                       {0x55, 0xFF, 0xFF},
                                                       {0xFF, 0x55, 0x55},
                                                       {0xFF, 0x55, 0xFF},
                                                       {0xFF, 0xFF, 0x55},
                                                       {0xFF, 0xFF, 0xFF}}};
  const std::array<uint32_t, 16> palette = CanvasPalette();
  for (size_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const auto bytes = Bytes(palette[i]);
    EXPECT_EQ(bytes[0], vga[i][0]);
    EXPECT_EQ(bytes[1], vga[i][1]);
    EXPECT_EQ(bytes[2], vga[i][2]);
    EXPECT_EQ(bytes[3], 0xFF);  // opaque
  }
}

class CanvasFrameTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    font_ = new std::optional<PsfFont>(PsfFont::Parse(EmbeddedFontFile(), error));
    ASSERT_TRUE(*font_) << error;
    atlas_ = new GlyphAtlas(**font_);
  }
  static void TearDownTestSuite() {
    delete atlas_;
    delete font_;
  }

  static uint32_t Pixel(const CanvasFrame& f, int x, int y) {
    return f.Pixels()[static_cast<size_t>(y * kRasterWidth + x)];
  }

  static TextScreen Screen(TextMode mode) {
    TextScreen s;
    s.SetMode(mode);
    s.SetCursorVisible(false);
    return s;
  }

  static std::optional<PsfFont>* font_;
  static GlyphAtlas* atlas_;
};
std::optional<PsfFont>* CanvasFrameTest::font_ = nullptr;
GlyphAtlas* CanvasFrameTest::atlas_ = nullptr;

// The font built into the page is console-data's, all 256 glyphs of it.
TEST_F(CanvasFrameTest, TheBuiltInFontIsTheConsoleFont) {
  EXPECT_EQ((*font_)->Width(), 8);
  EXPECT_EQ((*font_)->Height(), 16);
  EXPECT_EQ((*font_)->GlyphCount(), 256);
  EXPECT_EQ(atlas_->Missing(), 0);
  std::string error;
  const auto installed = PsfFont::Load(std::string(ZQ_FONT_DIR) + "/default8x16.psf.gz", error);
  ASSERT_TRUE(installed) << error;
  const GlyphAtlas from_file(*installed);
  for (int ch = 0; ch < 256; ++ch)
    for (int y = 0; y < kGlyphHeight; ++y)
      ASSERT_EQ(atlas_->Row(static_cast<uint8_t>(ch), y),
                from_file.Row(static_cast<uint8_t>(ch), y))
          << ch << " row " << y;
}

TEST_F(CanvasFrameTest, FirstUpdateDrawsAllThenNothingUntilAChange) {
  CanvasFrame frame(*atlas_);
  TextScreen s = Screen(TextMode::k80Columns);
  EXPECT_EQ(frame.Update(s, true), (PixelRect{0, 0, 640, 400}));
  EXPECT_EQ(frame.Update(s, true), std::nullopt);
}

// In 40 columns a cell is 16 pixels wide, each glyph pixel twice over, and
// a changed cell is all that is sent.
TEST_F(CanvasFrameTest, FortyColumnCellsAreTwiceAsWide) {
  CanvasFrame frame(*atlas_);
  TextScreen s = Screen(TextMode::k40Columns);
  frame.Update(s, true);
  const uint8_t ch = '7';
  s.PutCell((12 - 1) * 40 + (20 - 1), Cell{ch, static_cast<uint8_t>(14 + 16 * 1)});  // (20, 12)
  const auto rect = frame.Update(s, true);
  ASSERT_TRUE(rect);
  EXPECT_EQ(*rect, (PixelRect{19 * 16, 11 * 16, 16, 16}));
  const auto palette = CanvasPalette();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool on = atlas_->Row(ch, y) & (0x80 >> (x / 2));
      ASSERT_EQ(Pixel(frame, rect->x + x, rect->y + y), palette[on ? 14 : 1]) << x << "," << y;
    }
  }
}

TEST_F(CanvasFrameTest, EightyColumnCellsAndTheBoundsOfSeveralChanges) {
  CanvasFrame frame(*atlas_);
  TextScreen s = Screen(TextMode::k80Columns);
  frame.Update(s, true);
  s.PutCell((2 - 1) * 80 + (3 - 1), Cell{0xDB, 0x06});   // (3, 2) brown block
  s.PutCell((5 - 1) * 80 + (70 - 1), Cell{0xCD, 0x09});  // (70, 5)
  const auto rect = frame.Update(s, true);
  EXPECT_EQ(rect, (PixelRect{2 * 8, 1 * 16, 68 * 8, 4 * 16}));
  EXPECT_EQ(Bytes(Pixel(frame, 2 * 8 + 3, 16 + 5)),
            (std::array<uint8_t, 4>{0xAA, 0x55, 0x00, 0xFF}));
}

TEST_F(CanvasFrameTest, AModeSwitchRedrawsEverything) {
  CanvasFrame frame(*atlas_);
  TextScreen s = Screen(TextMode::k80Columns);
  frame.Update(s, true);
  s = Screen(TextMode::k40Columns);
  EXPECT_EQ(frame.Update(s, true), (PixelRect{0, 0, 640, 400}));
}

// The cursor is the VGA's underline (rows 13 and 14 of the cell) in the
// cell's colour; its blink redraws only its cell.
TEST_F(CanvasFrameTest, TheCursorAndItsBlink) {
  CanvasFrame frame(*atlas_);
  TextScreen s;
  s.SetMode(TextMode::k80Columns);
  s.MoveCursor(5, 3);
  frame.Update(s, true);
  const auto palette = CanvasPalette();
  const int x = 4 * 8, y = 2 * 16;
  EXPECT_EQ(Pixel(frame, x + 3, y + 13), palette[7]);
  EXPECT_EQ(Pixel(frame, x + 3, y + 12), palette[0]);
  EXPECT_EQ(frame.Update(s, false), (PixelRect{x, y, 8, 16}));
  EXPECT_EQ(Pixel(frame, x + 3, y + 13), palette[0]);
  EXPECT_EQ(frame.Update(s, false), std::nullopt);
  EXPECT_EQ(frame.Update(s, true), (PixelRect{x, y, 8, 16}));
  s.MoveCursor(6, 3);  // the old cell and the new one
  EXPECT_EQ(frame.Update(s, true), (PixelRect{x, y, 16, 16}));
  EXPECT_EQ(Pixel(frame, x + 3, y + 13), palette[0]);
  EXPECT_EQ(Pixel(frame, x + 8 + 3, y + 13), palette[7]);
}

}  // namespace
}  // namespace zq
