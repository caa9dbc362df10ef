#include "display/playfield.h"

#include "console/screen_services.h"
#include "display/title.h"
#include "presentation/wipes.h"

namespace zq {

namespace {
constexpr uint8_t kVertical = 0xB3;
constexpr uint8_t kBlock = 0xDB;
constexpr const char* kBlankCell = "\xDB\xDB";
constexpr int kBlankColour = kBoardColour;  // solid, like the background

struct FramePieces {
  const char* top;
  const char* bottom;
};

FramePieces PiecesFor(int16_t n, int16_t cell) {
  const int16_t area = static_cast<int16_t>(n * n);
  if (cell == 1) return {"\xDA\xC4\xC4\xC2", "\xC3\xC4\xC4\xC5"};
  if (cell == area) return {"\xC5\xC4\xC4\xB4", "\xC1\xC4\xC4\xD9"};
  if (cell == n) return {"\xC2\xC4\xC4\xBF", "\xC5\xC4\xC4\xB4"};
  if (cell == area - n + 1) return {"\xC3\xC4\xC4\xC5", "\xC0\xC4\xC4\xC1"};
  if (cell < n) return {"\xC2\xC4\xC4\xC2", "\xC5\xC4\xC4\xC5"};
  if (cell % n == 0) return {"\xC5\xC4\xC4\xB4", "\xC5\xC4\xC4\xB4"};
  if (cell % n == 1) return {"\xC3\xC4\xC4\xC5", "\xC3\xC4\xC4\xC5"};
  if (cell > area - n) return {"\xC5\xC4\xC4\xC5", "\xC1\xC4\xC4\xC1"};
  return {"\xC5\xC4\xC4\xC5", "\xC5\xC4\xC4\xC5"};
}

void WriteBlank(Console& con, int colour) {
  con.SetForeground(kBlankColour);
  con.WriteText(kBlankCell);
  con.SetForeground(colour);
}

void MoveToCell(Console& con, const BoardLayout& layout, int16_t cell) {
  con.MoveCursor(ScreenColumn(layout, cell), ScreenRow(layout, cell));
}
}  // namespace

BoardLayout ComputeBoardOrigin(int16_t size) {
  BoardLayout layout;
  layout.size = size;
  layout.origin_row = static_cast<int16_t>(10 - 2 * ((size - 4) / 2));
  layout.origin_column = static_cast<int16_t>(17 - 3 * ((size - 2) / 2));
  if (size % 2 == 0) ++layout.origin_column;
  return layout;
}

void DrawTileFrame(Console& con, const BoardLayout& layout, int16_t cell, int colour,
                   int background) {
  const int r = ScreenRow(layout, cell);
  const int k = ScreenColumn(layout, cell);
  con.SetBackground(background);
  con.SetForeground(colour);
  con.MoveCursor(k - 1, r);
  con.WriteChar(kVertical);
  con.MoveCursor(k + 2, r);
  con.WriteChar(kVertical);
  const FramePieces pieces = PiecesFor(layout.size, cell);
  con.MoveCursor(k - 1, r - 1);
  con.WriteText(pieces.top);
  con.MoveCursor(k - 1, r + 1);
  con.WriteText(pieces.bottom);
}

void DrawNumbers(Console& con, const BoardLayout& layout, const BoardState& board, int colour) {
  const int16_t area = board.Area();
  con.SetForeground(colour);
  for (int16_t cell = 1; cell <= area; ++cell) {
    MoveToCell(con, layout, cell);
    const int16_t tile = board.TileAt(cell);
    if (tile == area)
      WriteBlank(con, colour);
    else
      con.WriteNumber(tile, 2);
  }
}

void RedrawMovedPair(Console& con, const BoardLayout& layout, const BoardState& board,
                     MovedPair moved, int colour) {
  con.SetForeground(colour);
  MoveToCell(con, layout, moved.blank_cell);
  WriteBlank(con, colour);
  MoveToCell(con, layout, moved.filled_cell);
  con.WriteNumber(board.TileAt(moved.filled_cell), 2);
}

void DrawBoardShadow(Console& con, const BoardLayout& layout, int colour) {
  const int16_t n = layout.size;
  const int16_t area = static_cast<int16_t>(n * n);
  con.SetForeground(colour);
  const int bottom_row = ScreenRow(layout, area) + 2;
  const int right_column = ScreenColumn(layout, area) + 3;
  for (int c = ScreenColumn(layout, static_cast<int16_t>(area - n + 1)); c <= right_column; ++c) {
    con.MoveCursor(c, bottom_row);
    con.WriteChar(kBlock);
  }
  for (int r = ScreenRow(layout, n); r <= ScreenRow(layout, area) + 1; ++r) {
    con.MoveCursor(right_column, r);
    con.WriteChar(kBlock);
  }
}

void DrawPlayfield(Console& con, const BoardLayout& layout, const BoardState& play,
                   const PlayfieldLook& look, WipeKind kind) {
  con.SetTextMode(TextMode::k40Columns);
  HideCursor(con);
  Wipe(con, look.fill, look.field_colour, kind, look.sound);
  const int16_t area = static_cast<int16_t>(layout.size * layout.size);
  for (int16_t cell = 1; cell <= area; ++cell)
    DrawTileFrame(con, layout, cell, kFrameColour, kBoardColour);
  con.SetBackground(kBoardColour);
  DrawNumbers(con, layout, play, kNumberColour);
  DrawBoardShadow(con, layout, kBlack);
  ShowModeTitle(con, look.field_colour, look.practice_mode);
}

}  // namespace zq
