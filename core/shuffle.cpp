#include "core/shuffle.h"

#include "console/screen_services.h"
#include "display/playfield.h"
#include "game/game_state.h"

namespace zq {

namespace {
Direction RandomDirection(GameState& g) { return static_cast<Direction>(g.con.RandomBelow(4) + 1); }
}  // namespace

void ScrambleBoard(GameState& g, BoardState& board, int32_t count, bool redraw) {
  // Once more than three quarters are made, a pending key cuts it short.
  const int32_t three_quarters = (3 * count) / 4;
  int32_t done = 0;
  for (;;) {
    const Direction d = RandomDirection(g);
    if (IsLegalMove(g, board.blank, d)) {
      ApplyMove(g, board, d, redraw);
      ++done;
    }
    if (done == count) return;
    if (g.con.KeyWaiting() && done > three_quarters) return;
  }
}

void MakeGoal(GameState& g, char pattern, BoardState& board) {
  ResetBoard(g, board);
  if (pattern != 'R') return;
  const int32_t n = g.size;
  const int32_t moves = 2 * n * n * n;
  int32_t done = 0;
  while (done < moves) {
    const Direction d = RandomDirection(g);
    if (IsLegalMove(g, board.blank, d)) {
      ApplyMove(g, board, d, false);
      ++done;
    }
  }
}

void SetUpRound(GameState& g) {
  ComputeBoardOrigin(g);
  MakeGoal(g, g.goal_pattern, g.goal);
  ResetBoard(g, g.play);
  const int32_t n = g.size;
  ScrambleBoard(g, g.play, n * n * n * n, false);
  DrawPlayfield(g, 0);
  g.shown_hint_tile = g.goal.cells[1];
  g.gave_up = false;
}

void MakePlayerMove(GameState& g) {
  ApplyMove(g, g.play, g.player_direction, true);
  if (g.sound_on) Tone(g.con, 125, 60);
  if (IsSolved(g, g.play, g.goal)) return;
  if (g.practice_mode) return;
  ++g.chaos_counter;
  if (g.chaos_counter > 4 * g.size) {
    ScrambleBoard(g, g.play, (g.size - 1) * (g.size - 1), true);
    g.chaos_counter = 1;
  }
}

}  // namespace zq
