#include "console/text_screen.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace zq {

namespace {
constexpr int kStartForeground = 7;
constexpr int kStartBackground = 0;
}  // namespace

TextScreen::TextScreen() { SetMode(TextMode::k80Columns); }

void TextScreen::SetMode(TextMode mode) {
  mode_ = (mode == TextMode::k40Columns) ? mode : TextMode::k80Columns;
  width_ = (mode_ == TextMode::k40Columns) ? 40 : 80;
  fg_ = kStartForeground;
  bg_ = kStartBackground;
  cells_.fill(Cell{' ', static_cast<uint8_t>(kStartForeground + 16 * kStartBackground)});
  cursor_column_ = 1;
  cursor_row_ = 1;
  cursor_visible_ = true;
  Touch();
}

void TextScreen::MoveCursor(int column, int row) {
  if (column < 1 || column > width_ || row < 1 || row > kScreenRows) return;
  if (column == cursor_column_ && row == cursor_row_) return;
  cursor_column_ = column;
  cursor_row_ = row;
  if (cursor_visible_) Touch();
}

void TextScreen::SetCursorVisible(bool visible) {
  if (visible == cursor_visible_) return;
  cursor_visible_ = visible;
  Touch();
}

void TextScreen::SetForeground(int colour) { fg_ = colour & 0x0F; }
void TextScreen::SetBackground(int colour) { bg_ = colour & 0x07; }

void TextScreen::Scroll() {
  const auto w = static_cast<size_t>(width_);
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(w),
            cells_.begin() + static_cast<std::ptrdiff_t>(w * kScreenRows), cells_.begin());
  std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(w * (kScreenRows - 1)),
            cells_.begin() + static_cast<std::ptrdiff_t>(w * kScreenRows),
            Cell{' ', CurrentAttr()});
}

void TextScreen::WriteChar(uint8_t ch) {
  Cell& cell = cells_[static_cast<size_t>((cursor_row_ - 1) * width_ + (cursor_column_ - 1))];
  cell = Cell{ch, CurrentAttr()};
  ++cursor_column_;
  if (cursor_column_ > width_) {
    NewLine();  // the wrap at the last column is a new line
    return;
  }
  Touch();
}

void TextScreen::WriteText(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void TextScreen::WriteNumber(int32_t value, int width) {
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
  for (int i = n; i < width; ++i) WriteChar(' ');
  WriteText(std::string_view(digits, static_cast<size_t>(n)));
}

void TextScreen::NewLine() {
  cursor_column_ = 1;
  ++cursor_row_;
  if (cursor_row_ > kScreenRows) {
    Scroll();
    cursor_row_ = kScreenRows;
  }
  Touch();
}

void TextScreen::Clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', CurrentAttr()});
  cursor_column_ = 1;
  cursor_row_ = 1;
  Touch();
}

void TextScreen::ClearArea(int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_ - 1);
  bottom = std::min(bottom, kScreenRows - 1);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) cells_[static_cast<size_t>(r * width_ + c)] = Cell{' ', 0};
  Touch();
}

void TextScreen::PutCell(int index, Cell cell) {
  if (index < 0 || index >= width_ * kScreenRows) return;
  cells_[static_cast<size_t>(index)] = cell;
  Touch();
}

std::string TextScreen::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= width_; ++c) s.push_back(static_cast<char>(At(c, row).ch));
  return s;
}

void TextScreen::CopyRowsFrom(const TextScreen& from, uint32_t rows) {
  const auto width = static_cast<size_t>(from.width_);
  for (uint32_t left = rows; left != 0; left &= left - 1) {
    const auto row = static_cast<size_t>(__builtin_ctz(left));
    std::copy_n(&from.cells_[row * width], width, &cells_[row * width]);
  }
  mode_ = from.mode_;
  width_ = from.width_;
  cursor_column_ = from.cursor_column_;
  cursor_row_ = from.cursor_row_;
  cursor_visible_ = from.cursor_visible_;
  fg_ = from.fg_;
  bg_ = from.bg_;
  version_ = from.version_;
}

}  // namespace zq
