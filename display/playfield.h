// The board on the 40-column playfield: where each cell lies, the frames,
// the numbers, the shadow and the whole playfield, drawn from values through
// the console.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"
#include "core/board.h"
#include "presentation/wipes.h"

namespace zq {

// Where the board of a round lies: fixed for the round.
struct BoardLayout {
  int16_t size = 0;           // N
  int16_t origin_row = 0;     // screen row of the number in cell 1
  int16_t origin_column = 0;  // screen column of it
};

// The board's colours: yellow numbers in white frames on blue.
inline constexpr int kNumberColour = kYellow;
inline constexpr int kFrameColour = kWhite;
inline constexpr int kBoardColour = kBlue;
// The colour of everything around the board in the first round.
inline constexpr int kFirstFieldColour = kLightBlue;

BoardLayout ComputeBoardOrigin(int16_t size);
// The number of a cell stands right-aligned in two columns from here.
inline int16_t ScreenRow(const BoardLayout& layout, int16_t cell) {
  return static_cast<int16_t>(layout.origin_row + 2 * (CellRow(layout.size, cell) - 1));
}
inline int16_t ScreenColumn(const BoardLayout& layout, int16_t cell) {
  return static_cast<int16_t>(layout.origin_column + 3 * (CellColumn(layout.size, cell) - 1));
}

// Whether a screen cell lies in a board cell's box as drawn, its frame
// included: from one column left of the number to two right of it, one row
// above to one below. Neighbouring boxes share their frame lines.
inline bool InTileBox(const BoardLayout& layout, int16_t cell, int column, int row) {
  const int k = ScreenColumn(layout, cell);
  const int r = ScreenRow(layout, cell);
  return column >= k - 1 && column <= k + 2 && row >= r - 1 && row <= r + 1;
}

void DrawTileFrame(Console& con, const BoardLayout& layout, int16_t cell, int colour,
                   int background);
void DrawNumbers(Console& con, const BoardLayout& layout, const BoardState& board, int colour);
// Rewrites only the two cells a move changed; the foreground is `colour` after.
void RedrawMovedPair(Console& con, const BoardLayout& layout, const BoardState& board,
                     MovedPair moved, int colour);
void DrawBoardShadow(Console& con, const BoardLayout& layout, int colour);

// What the playfield is drawn with besides the board.
struct PlayfieldLook {
  std::string_view fill;                 // the wipe's fill text
  int field_colour = kFirstFieldColour;  // everything around the board
  bool sound = true;                     // the wipe's tones
  bool practice_mode = false;
};

// The whole playfield behind a wipe of `kind`, the title row included.
void DrawPlayfield(Console& con, const BoardLayout& layout, const BoardState& play,
                   const PlayfieldLook& look, WipeKind kind);

}  // namespace zq
