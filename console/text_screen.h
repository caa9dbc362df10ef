// The PC colour text screen as memory: 40 or 80 columns by 25 rows of
// {code page 437 byte, attribute} cells, with the cursor and the current
// colours. Every screen semantic the game relies on lives here, so every back
// end shows the same thing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zq {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // foreground + 16 x background
  bool operator==(const Cell&) const = default;
};

inline constexpr int kScreenRows = 25;
inline constexpr int kMaxColumns = 80;

// The PC's text modes, by the numbers its video BIOS gives them.
enum class TextMode : int16_t {
  k40Columns = 1,   // 40 x 25 colour: the playfield
  k80Columns = 3,   // 80 x 25 colour: the start screen and help
  kMonochrome = 7,  // 80 x 25 monochrome: only ever reported, never set
};

class TextScreen {
 public:
  TextScreen();

  // Anything but 40 columns is taken as 80 columns in colour.
  // Blanks the screen in the start colours, shows the cursor at (1, 1).
  void SetMode(TextMode mode);
  TextMode Mode() const { return mode_; }
  int Width() const { return width_; }
  int Height() const { return kScreenRows; }

  // 1-based; a position off the screen leaves the cursor where it was.
  void MoveCursor(int column, int row);
  int CursorColumn() const { return cursor_column_; }
  int CursorRow() const { return cursor_row_; }
  void SetCursorVisible(bool visible);
  bool CursorVisible() const { return cursor_visible_; }

  void SetForeground(int colour);
  void SetBackground(int colour);
  int Foreground() const { return fg_; }
  int Background() const { return bg_; }
  uint8_t CurrentAttr() const { return static_cast<uint8_t>(fg_ + 16 * bg_); }

  // Writes at the cursor in the current colours; wraps after the last column
  // and scrolls the screen up past the last row.
  void WriteChar(uint8_t ch);
  void WriteText(std::string_view text);
  void WriteNumber(int32_t value, int width);
  void NewLine();
  void Clear();

  // Blanks the 0-based inclusive rectangle to black; cursor and colours stay.
  // Parts of the rectangle off the screen are ignored.
  void ClearArea(int left, int top, int right, int bottom);

  // Direct cell write by index (row - 1) * width + (column - 1); indexes
  // outside the visible screen are dropped. Cursor and colours stay.
  void PutCell(int index, Cell cell);

  const Cell& At(int column, int row) const {  // 1-based, must be on screen
    return cells_[static_cast<size_t>((row - 1) * width_ + (column - 1))];
  }
  // Row text (the glyph bytes), for tests and diagnostics.
  std::string RowText(int row) const;

  // Increases on every visible change, so a back end can skip unchanged
  // frames cheaply.
  uint64_t Version() const { return version_; }

  // Becomes `from` where it may differ: the rows of `rows` (bit r - 1 for
  // row r), the mode, cursor and colours. A back end keeping the screen it
  // last showed copies only the rows a frame changed (a blink step: one).
  void CopyRowsFrom(const TextScreen& from, uint32_t rows);

 private:
  void Scroll();
  void Touch() { ++version_; }

  std::array<Cell, kMaxColumns * kScreenRows> cells_{};
  TextMode mode_ = TextMode::k80Columns;
  int width_ = 80;
  int cursor_column_ = 1;
  int cursor_row_ = 1;
  bool cursor_visible_ = true;
  int fg_ = 7;
  int bg_ = 0;
  uint64_t version_ = 0;
};

}  // namespace zq
