#include "backends/shared/raster/text_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zq {
namespace {

class RasterTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    font_ = new std::optional<PsfFont>(
        PsfFont::Load(std::string(ZQ_FONT_DIR) + "/default8x16.psf.gz", error));
    ASSERT_TRUE(*font_) << error;
  }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }

  // Every pixel colour (0xRRGGBB) inside a rectangle of the 640 x 400 frame.
  static std::vector<uint32_t> Colours(const std::vector<uint32_t>& px, CellRect r) {
    std::vector<uint32_t> out;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) {
        const uint32_t c = px[static_cast<size_t>(y * kRasterWidth + x)] & 0xFFFFFF;
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
      }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::vector<uint32_t> Draw(const TextScreen& s, bool cursor_on) {
    std::vector<uint32_t> px(static_cast<size_t>(kRasterWidth) * kRasterHeight, 0x12345678);
    RasterizeScreen(s, GlyphAtlas(**font_), cursor_on, px);
    return px;
  }

  static std::optional<PsfFont>* font_;
};
std::optional<PsfFont>* RasterTest::font_ = nullptr;

TEST_F(RasterTest, ColoursAndCellsInBothModes) {
  struct Case {
    TextMode mode;
    int cell_width;
  };
  for (Case c : {Case{TextMode::k80Columns, 8}, Case{TextMode::k40Columns, 16}}) {
    SCOPED_TRACE(::testing::PrintToString(c.mode));
    TextScreen s;
    s.SetMode(c.mode);
    s.SetCursorVisible(false);
    // A full block in each of the 16 colours on row 3, on a brown background.
    for (int colour = 0; colour < 16; ++colour) {
      s.PutCell((3 - 1) * s.Width() + colour, Cell{0xDB, static_cast<uint8_t>(colour + 16 * 6)});
    }
    s.PutCell(s.Width() * 25 - 1, Cell{'A', 0x1E});  // bottom right: yellow on blue
    const auto px = Draw(s, true);
    for (int colour = 0; colour < 16; ++colour) {
      const CellRect r = CellArea(s.Width(), colour + 1, 3, 1, 0, 0);
      EXPECT_EQ(r.w, c.cell_width);
      EXPECT_EQ(Colours(px, r), std::vector<uint32_t>{kPcPalette[static_cast<size_t>(colour)]})
          << "colour " << colour;
    }
    EXPECT_EQ(kPcPalette[6], 0xAA5500u);  // brown, not dark yellow
    const CellRect corner = CellArea(s.Width(), s.Width(), 25, 1, 0, 0);
    EXPECT_EQ(corner.x + corner.w, kRasterWidth);
    EXPECT_EQ(corner.y + corner.h, kRasterHeight);
    EXPECT_EQ(Colours(px, corner), (std::vector<uint32_t>{0x0000AA, 0xFFFF55}));
    // Everything else is light grey on black spaces, i.e. black.
    EXPECT_EQ(Colours(px, CellRect{0, 0, kRasterWidth, 32}), std::vector<uint32_t>{0x000000});
  }
}

TEST_F(RasterTest, FortyColumnGlyphsAreTwiceAsWide) {
  TextScreen wide, narrow;
  wide.SetMode(TextMode::k40Columns);
  narrow.SetMode(TextMode::k80Columns);
  wide.SetCursorVisible(false);
  narrow.SetCursorVisible(false);
  wide.PutCell(0, Cell{'Z', 0x0F});
  narrow.PutCell(0, Cell{'Z', 0x0F});
  const auto w = Draw(wide, false);
  const auto n = Draw(narrow, false);
  int lit = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t glyph = n[static_cast<size_t>(y * kRasterWidth + x)];
      EXPECT_EQ(w[static_cast<size_t>(y * kRasterWidth + 2 * x)], glyph);
      EXPECT_EQ(w[static_cast<size_t>(y * kRasterWidth + 2 * x + 1)], glyph);
      lit += (glyph & 0xFFFFFF) == 0xFFFFFF;
    }
  EXPECT_GT(lit, 10);
}

TEST_F(RasterTest, CursorIsAnUnderlineWhenShown) {
  TextScreen s;
  s.SetMode(TextMode::k80Columns);
  s.SetForeground(14);
  s.SetBackground(1);
  s.MoveCursor(5, 5);
  s.WriteChar(' ');  // a blue cell under the cursor's next place
  s.MoveCursor(5, 5);
  const CellRect r = CellArea(80, 5, 5, 1, 0, 0);
  auto row_colours = [&](const std::vector<uint32_t>& px, int y) {
    return Colours(px, CellRect{r.x, r.y + y, r.w, 1});
  };
  const auto on = Draw(s, true);
  for (int y = 0; y < 16; ++y) {
    const uint32_t expected = (y == 13 || y == 14) ? 0xFFFF55 : 0x0000AA;
    EXPECT_EQ(row_colours(on, y), std::vector<uint32_t>{expected}) << y;
  }
  // Off in the blink, or hidden by the game: no underline.
  const auto blink_off = Draw(s, false);
  s.SetCursorVisible(false);
  const auto hidden = Draw(s, true);
  for (const auto* px : {&blink_off, &hidden})
    EXPECT_EQ(Colours(*px, r), std::vector<uint32_t>{0x0000AA});
}

TEST_F(RasterTest, ScaledCellsLandInsideTheTarget) {
  TextScreen s;
  s.SetMode(TextMode::k40Columns);
  s.SetCursorVisible(false);
  s.PutCell(40 * 25 - 1, Cell{0xDB, 0x0C});
  // A 3x scaled screen centred in a larger target with a border.
  const int scale = 3, left = 7, top = 5;
  const int w = kRasterWidth * scale + 2 * left, h = kRasterHeight * scale + 2 * top;
  std::vector<uint32_t> px(static_cast<size_t>(w * h), 0xDEAD);
  PixelTarget target{px.data(), w, w, h, {}};
  for (size_t i = 0; i < 16; ++i) target.palette[i] = kPcPalette[i];
  RasterizeCell(s, GlyphAtlas(**font_), 40, 25, true, target, scale, left, top);
  const CellRect r = CellArea(40, 40, 25, scale, left, top);
  EXPECT_EQ(r.x + r.w, w - left);
  EXPECT_EQ(r.y + r.h, h - top);
  int red = 0, other = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) (px[static_cast<size_t>(y * w + x)] == 0xFF5555 ? red : other)++;
  EXPECT_EQ(red, 16 * scale * 16 * scale);
  EXPECT_EQ(px[static_cast<size_t>((h - top) * w + (w - left))], 0xDEADu);  // border untouched
}

// A glyph at a whole scale is the 1x glyph with each pixel a square, also
// where the target cuts the cell off (a window smaller than the screen).
TEST_F(RasterTest, ScaledGlyphsAreTheSameGlyphBlownUp) {
  for (TextMode mode : {TextMode::k40Columns, TextMode::k80Columns}) {
    TextScreen s;
    s.SetMode(mode);
    s.SetCursorVisible(false);
    s.PutCell(0, Cell{'&', 0x1E});
    const auto one = Draw(s, false);
    const int cell_width = kRasterWidth / s.Width();
    struct Case {
      int scale, left, top, width, height;
    };
    for (Case c : {Case{2, 0, 0, 64, 64}, Case{3, 5, 2, 90, 60}, Case{2, -9, -5, 20, 20}}) {
      SCOPED_TRACE("mode " + ::testing::PrintToString(mode) + " scale " + std::to_string(c.scale) +
                   " left " + std::to_string(c.left));
      std::vector<uint32_t> px(static_cast<size_t>(c.width * c.height), 0xDEAD);
      PixelTarget target{px.data(), c.width, c.width, c.height, {}};
      for (size_t i = 0; i < 16; ++i) target.palette[i] = 0xFF000000 | kPcPalette[i];
      RasterizeCell(s, GlyphAtlas(**font_), 1, 1, false, target, c.scale, c.left, c.top);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
          const int gx = (x - c.left) / c.scale, gy = (y - c.top) / c.scale;
          const bool in_cell = x >= c.left && y >= c.top && gx < cell_width && gy < kGlyphHeight;
          const uint32_t want =
              in_cell ? one[static_cast<size_t>(gy * kRasterWidth + gx)] : 0xDEADu;
          ASSERT_EQ(px[static_cast<size_t>(y * c.width + x)], want) << x << "," << y;
        }
    }
  }
}

// A whole frame is drawn on black by painting only the painted runs: every
// cell left out must be black in the picture, and the plain black cells
// (most of a screen) are left out.
TEST_F(RasterTest, PaintedRunsLeaveOutOnlyBlackCells) {
  TextScreen s;
  s.SetMode(TextMode::k80Columns);
  s.MoveCursor(40, 20);  // visible, on a blank black cell
  const std::vector<std::pair<int, Cell>> cells = {
      {0, Cell{'A', 0x07}},              // a glyph on black
      {5, Cell{' ', 0x10}},              // a space on blue
      {6, Cell{0x00, 0x07}},             // empty glyphs on black
      {7, Cell{0xFF, 0x07}},             //
      {80 * 24 + 79, Cell{0xDB, 0x0C}},  // bottom right, a full block
  };
  for (const auto& [index, cell] : cells) s.PutCell(index, cell);
  const GlyphAtlas atlas(**font_);
  for (bool cursor_on : {true, false}) {
    SCOPED_TRACE(cursor_on);
    const auto runs = PaintedRuns(s, atlas, cursor_on);
    auto in_runs = [&](int column, int row) {
      return std::any_of(runs.begin(), runs.end(), [&](const CellRun& r) {
        return r.row == row && r.first <= column && column <= r.last;
      });
    };
    const auto px = Draw(s, cursor_on);
    int left_out = 0;
    for (int row = 1; row <= kScreenRows; ++row)
      for (int column = 1; column <= 80; ++column) {
        if (in_runs(column, row)) continue;
        ++left_out;
        ASSERT_EQ(Colours(px, CellArea(80, column, row, 1, 0, 0)), std::vector<uint32_t>{0})
            << column << "," << row;
      }
    EXPECT_EQ(left_out, 80 * 25 - 3 - (cursor_on ? 1 : 0));
    EXPECT_EQ(in_runs(40, 20), cursor_on);
    EXPECT_FALSE(in_runs(7, 1));
    EXPECT_FALSE(in_runs(8, 1));
  }
}

// Every changed cell is covered by a damage rectangle, and no rectangle
// covers a cell that did not change.
TEST(DamageTest, RectanglesCoverExactlyTheChangedCells) {
  struct Case {
    const char* name;
    TextMode mode;
    std::vector<std::pair<int, int>> changed;  // (column, row)
    std::vector<std::pair<int, int>> cursor;
    size_t runs;
  };
  using enum TextMode;
  const std::vector<Case> cases = {
      {"nothing", k40Columns, {}, {}, 0},
      {"the blinking hint", k40Columns, {{20, 12}}, {}, 1},
      {"a move: two neighbours", k40Columns, {{20, 12}, {21, 12}}, {}, 1},
      {"two runs on a row", k80Columns, {{1, 1}, {2, 1}, {5, 1}}, {}, 2},
      {"the row's ends", k80Columns, {{1, 25}, {80, 25}}, {}, 2},
      {"the cursor moved", k80Columns, {}, {{3, 4}, {70, 20}}, 2},
      {"the cursor blinked over a change", k80Columns, {{3, 4}}, {{3, 4}, {3, 4}}, 1},
      {"a column", k40Columns, {{7, 1}, {7, 2}, {7, 3}}, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen shown;
    shown.SetMode(c.mode);
    TextScreen next = shown;
    for (auto [column, row] : c.changed) {
      const Cell old = next.At(column, row);
      next.PutCell((row - 1) * next.Width() + column - 1,
                   Cell{static_cast<uint8_t>(old.ch + 1), old.attr});
    }
    const auto runs = ChangedRuns(shown, next, c.cursor);
    EXPECT_EQ(runs.size(), c.runs);
    for (const auto [scale, left, top] : {std::array<int, 3>{1, 0, 0}, {2, 160, 100}, {3, 0, 40}}) {
      const auto rects = DamageRects(runs, next.Width(), scale, left, top);
      for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= next.Width(); ++column) {
          const CellRect cell = CellArea(next.Width(), column, row, scale, left, top);
          const bool covered = std::any_of(rects.begin(), rects.end(), [&](const CellRect& r) {
            return r.x <= cell.x && r.y <= cell.y && cell.x + cell.w <= r.x + r.w &&
                   cell.y + cell.h <= r.y + r.h;
          });
          const bool touched = std::any_of(rects.begin(), rects.end(), [&](const CellRect& r) {
            return r.x < cell.x + cell.w && cell.x < r.x + r.w && r.y < cell.y + cell.h &&
                   cell.y < r.y + r.h;
          });
          const auto here = std::pair<int, int>{column, row};
          const bool changed = std::count(c.changed.begin(), c.changed.end(), here) > 0 ||
                               std::count(c.cursor.begin(), c.cursor.end(), here) > 0;
          ASSERT_EQ(covered, changed) << "cell " << column << "," << row << " scale " << scale;
          ASSERT_EQ(touched, changed) << "cell " << column << "," << row << " scale " << scale;
        }
      }
    }
  }
}

// What the window and the page redraw for the cursor, as ShownScreen
// tracks it: the cells it left or entered, or blinked in, and nothing for a
// cursor that moves hidden.
TEST(ShownScreenTest, TheCursorsCellsAsDrawn) {
  struct Case {
    const char* name;
    bool visible_before, on_before;
    std::pair<int, int> from;
    bool visible_after, on_after;
    std::pair<int, int> to;
    std::vector<CellRun> runs;
  };
  const std::vector<Case> cases = {
      {"still", true, true, {3, 4}, true, true, {3, 4}, {}},
      {"blinked off", true, true, {3, 4}, true, false, {3, 4}, {{4, 3, 3}}},
      {"blinked on", true, false, {3, 4}, true, true, {3, 4}, {{4, 3, 3}}},
      {"moved while shown", true, true, {3, 4}, true, true, {70, 20}, {{4, 3, 3}, {20, 70, 70}}},
      {"moved while in its off phase", true, false, {3, 4}, true, false, {70, 20}, {}},
      {"moved while hidden", false, true, {3, 4}, false, true, {70, 20}, {}},
      {"hidden", true, true, {3, 4}, false, true, {3, 4}, {{4, 3, 3}}},
      {"shown again elsewhere", false, true, {3, 4}, true, true, {4, 4}, {{4, 4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen before;
    before.SetMode(TextMode::k80Columns);
    TextScreen after = before;
    before.MoveCursor(c.from.first, c.from.second);
    before.SetCursorVisible(c.visible_before);
    after.MoveCursor(c.to.first, c.to.second);
    after.SetCursorVisible(c.visible_after);
    ShownScreen shown;
    EXPECT_TRUE(shown.NeedsWholeFrame(before));
    shown.Drawn(before, c.on_before);
    EXPECT_FALSE(shown.NeedsWholeFrame(after));
    EXPECT_EQ(shown.ChangedRuns(after, c.on_after), c.runs);
    EXPECT_EQ(shown.CursorDiffers(after, c.on_after),
              (c.visible_before && c.on_before) != (c.visible_after && c.on_after));
  }
  TextScreen forty;
  forty.SetMode(TextMode::k40Columns);
  ShownScreen shown;
  shown.Drawn(forty, true);
  TextScreen eighty;
  eighty.SetMode(TextMode::k80Columns);
  EXPECT_TRUE(shown.NeedsWholeFrame(eighty));  // a mode switch redraws it all
}

// The pointer through the window's scale and centring: the cell under it,
// or nothing in the margins.
TEST(PointerTest, PixelsMapToTheCellsDrawnThere) {
  struct Case {
    int columns, x, y, width, height;
    std::optional<std::pair<int, int>> cell;
  };
  using Cell2 = std::pair<int, int>;
  const Case cases[] = {
      {80, 0, 0, 640, 400, Cell2{1, 1}},
      {80, 639, 399, 640, 400, Cell2{80, 25}},
      {80, 8, 16, 640, 400, Cell2{2, 2}},
      {40, 15, 15, 640, 400, Cell2{1, 1}},
      {40, 16, 15, 640, 400, Cell2{2, 1}},
      {40, 639, 0, 640, 400, Cell2{40, 1}},
      // 1600 x 1000 holds the screen 2.5 times: cells of 40 x 40 pixels.
      {40, 0, 0, 1600, 1000, Cell2{1, 1}},
      {40, 39, 39, 1600, 1000, Cell2{1, 1}},
      {40, 40, 40, 1600, 1000, Cell2{2, 2}},
      {40, 1599, 999, 1600, 1000, Cell2{40, 25}},
      {40, 40 * 19 + 39, 40 * 11, 1600, 1000, Cell2{20, 12}},
      // 1100 x 700: the height limits, 1120 would be too wide: 1100 x 688
      // at (0, 6), cells of 27.5 x 27.52 pixels.
      {40, 0, 5, 1100, 700, std::nullopt},
      {40, 0, 6, 1100, 700, Cell2{1, 1}},
      {40, 26, 33, 1100, 700, Cell2{1, 1}},
      {40, 28, 34, 1100, 700, Cell2{2, 2}},
      {40, 1099, 693, 1100, 700, Cell2{40, 25}},
      {40, 1099, 694, 1100, 700, std::nullopt},
      // Full screen on 1920 x 1080: 1728 x 1080 at (96, 0).
      {80, 96, 0, 1920, 1080, Cell2{1, 1}},
      {80, 95, 0, 1920, 1080, std::nullopt},
      {80, 96 + 1727, 1079, 1920, 1080, Cell2{80, 25}},
      {80, 96 + 1728, 1079, 1920, 1080, std::nullopt},
      // A window smaller than the screen: scale 1, centred and cut at the
      // edges, so its corner shows cell (3, 4).
      {80, 0, 0, 600, 300, Cell2{3, 4}},
      {80, -1, 5, 640, 400, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " columns, (" << c.x << ", " << c.y << ") in "
                                    << c.width << " x " << c.height);
    EXPECT_EQ(CellAtPixel(c.columns, c.x, c.y, c.width, c.height), c.cell);
  }
}

}  // namespace
}  // namespace zq
