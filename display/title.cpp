#include "display/title.h"

#include "console/screen_services.h"
#include "display/playfield.h"
#include "game/game_state.h"

namespace zq {

namespace {
constexpr std::string_view kTitleFill = "\xDB";
}

void DrawTitleBar(GameState& g, std::string_view title) {
  g.con.SetForeground(g.field_colour);
  for (int column = 1; column <= 40; ++column) WriteAt(g.con, column, 1, kTitleFill);
  if (title == "Clear") return;
  g.con.MoveCursor((44 - static_cast<int>(title.size())) / 2, 1);
  g.con.SetForeground(14);
  g.con.WriteText(title);
  g.con.NewLine();
}

void ShowModeTitle(GameState& g) {
  DrawTitleBar(g, "Clear");
  if (g.practice_mode) DrawTitleBar(g, "Practice Mode");
}

void BlinkHint(GameState& g) {
  const int16_t blank_tile = static_cast<int16_t>(g.size * g.size);
  g.con.Pause(20);
  g.con.SetForeground(14);
  int16_t cell = g.play.where[static_cast<size_t>(g.shown_hint_tile)];
  g.con.MoveCursor(ScreenColumn(g, cell), ScreenRow(g, cell));
  if (g.shown_hint_tile != blank_tile) g.con.WriteNumber(g.shown_hint_tile, 2);
  g.con.SetForeground(g.hint_colour);
  cell = g.play.where[static_cast<size_t>(g.hint_tile)];
  g.con.MoveCursor(ScreenColumn(g, cell), ScreenRow(g, cell));
  if (g.hint_tile != blank_tile) g.con.WriteNumber(g.hint_tile, 2);
  g.shown_hint_tile = g.hint_tile;
  if (++g.hint_colour == 16) g.hint_colour = 1;
}

void ShowGoal(GameState& g, const BoardState& goal_board, const BoardState& play_board,
              int colour) {
  const int16_t area = static_cast<int16_t>(g.size * g.size);
  g.con.SetForeground(colour);
  for (int16_t cell = 1; cell <= area; ++cell) {
    g.con.MoveCursor(ScreenColumn(g, cell), ScreenRow(g, cell));
    const int16_t tile = goal_board.cells[static_cast<size_t>(cell)];
    if (tile == area)
      g.con.WriteText("  ");
    else
      g.con.WriteNumber(tile, 2);
  }
  // Nothing moves while the goal is on view, so block rather than spin.
  (void)g.con.GetKey();
  DrawNumbers(g, play_board, 14);
}

}  // namespace zq
