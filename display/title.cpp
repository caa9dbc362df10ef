#include "display/title.h"

#include "console/screen_services.h"

namespace zq {

namespace {
constexpr std::string_view kTitleFill = "\xDB";
constexpr int kTitleColour = kYellow;
constexpr int kBlinkPause = 20;

void MoveToCell(Console& con, const BoardLayout& layout, int16_t cell) {
  con.MoveCursor(ScreenColumn(layout, cell), ScreenRow(layout, cell));
}
}  // namespace

void ClearTitleBar(Console& con, int field_colour) {
  con.SetForeground(field_colour);
  for (int column = 1; column <= 40; ++column) WriteAt(con, column, 1, kTitleFill);
}

void DrawTitleBar(Console& con, int field_colour, std::string_view title) {
  ClearTitleBar(con, field_colour);
  con.MoveCursor((44 - static_cast<int>(title.size())) / 2, 1);
  con.SetForeground(kTitleColour);
  con.WriteText(title);
  con.NewLine();
}

void ShowModeTitle(Console& con, int field_colour, bool practice_mode) {
  ClearTitleBar(con, field_colour);
  // In practice mode the row is painted twice, once with the title.
  if (practice_mode) DrawTitleBar(con, field_colour, "Practice Mode");
}

void BlinkHint(Console& con, const BoardLayout& layout, const BoardState& play, int16_t hint_tile,
               HintBlink& blink) {
  const int16_t blank_tile = play.Area();
  con.Pause(kBlinkPause);
  con.SetForeground(kNumberColour);
  MoveToCell(con, layout, play.CellOf(blink.shown_hint_tile));
  if (blink.shown_hint_tile != blank_tile) con.WriteNumber(blink.shown_hint_tile, 2);
  con.SetForeground(blink.hint_colour);
  MoveToCell(con, layout, play.CellOf(hint_tile));
  if (hint_tile != blank_tile) con.WriteNumber(hint_tile, 2);
  blink.shown_hint_tile = hint_tile;
  if (++blink.hint_colour > kLastHintColour) blink.hint_colour = kFirstHintColour;
}

void ShowGoal(Console& con, const BoardLayout& layout, const BoardState& goal_board,
              const BoardState& play_board, int colour) {
  const int16_t area = goal_board.Area();
  con.SetForeground(colour);
  for (int16_t cell = 1; cell <= area; ++cell) {
    MoveToCell(con, layout, cell);
    const int16_t tile = goal_board.TileAt(cell);
    if (tile == area)
      con.WriteText("  ");
    else
      con.WriteNumber(tile, 2);
  }
  // Nothing moves while the goal is on view, so block rather than spin.
  (void)con.GetKey();
  DrawNumbers(con, layout, play_board, kNumberColour);
}

}  // namespace zq
