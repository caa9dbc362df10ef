#include "game/round.h"

#include "console/screen_services.h"
#include "display/playfield.h"
#include "game/computer_play.h"

namespace zq {

namespace {
Direction RandomDirection(Console& con) { return static_cast<Direction>(con.RandomBelow(4) + 1); }

}  // namespace

void MovePlayBoard(GameState& g, Direction direction) {
  const MovedPair moved = ApplyMove(g.play, direction);
  g.last_direction = direction;
  RedrawMovedPair(g.con, g.layout, g.play, moved, kNumberColour);
}

Direction ScrambleBoard(Console& con, const BoardLayout& layout, BoardState& board, int32_t count,
                        bool redraw) {
  // Once more than three quarters are made, a pending key cuts it short.
  const int32_t three_quarters = (3 * count) / 4;
  int32_t done = 0;
  Direction last = kNoDirection;
  for (;;) {
    const Direction d = RandomDirection(con);
    if (IsLegalMove(board, d)) {
      const MovedPair moved = ApplyMove(board, d);
      if (redraw) RedrawMovedPair(con, layout, board, moved, kNumberColour);
      last = d;
      ++done;
    }
    if (done == count) return last;
    if (con.KeyWaiting() && done > three_quarters) return last;
  }
}

BoardState MakeGoal(Console& con, int16_t size, char pattern) {
  BoardState board;
  ResetBoard(board, size);
  if (pattern != 'R') return board;
  const int32_t moves = 2 * size * size * size;
  int32_t done = 0;
  while (done < moves) {
    const Direction d = RandomDirection(con);
    if (IsLegalMove(board, d)) {
      ApplyMove(board, d);
      ++done;
    }
  }
  return board;
}

void SetUpRound(GameState& g, const RoundChoice& choice) {
  g.size = choice.size;
  g.layout = ComputeBoardOrigin(g.size);
  g.goal = MakeGoal(g.con, g.size, choice.goal_pattern);
  ResetBoard(g.play, g.size);
  const int32_t n = g.size;
  // The last scramble move is the latest move on the board on the screen.
  g.last_direction = ScrambleBoard(g.con, g.layout, g.play, n * n * n * n, false);
  DrawPlayfield(g.con, g.layout, g.play, LookOf(g), 0);
  g.hint_blink.shown_hint_tile = g.goal.TileAt(1);
  g.gave_up = false;
  PrepareComputerPlay(g);
}

MoveOutcome MakePlayerMove(GameState& g, Direction direction) {
  MovePlayBoard(g, direction);
  if (g.sound_on) Tone(g.con, 125, 60);
  // A solving move is not counted. Otherwise the solved test also picks the
  // number the hint blinks.
  const int16_t misplaced = FirstMisplacedCell(g.play, g.goal);
  if (misplaced == 0) return MoveOutcome::kSolved;
  g.hint_tile = g.goal.TileAt(misplaced);
  if (g.practice_mode) return MoveOutcome::kPlayed;
  ++g.chaos_counter;
  if (g.chaos_counter > 4 * g.size) {
    g.last_direction = ScrambleBoard(g.con, g.layout, g.play, (g.size - 1) * (g.size - 1), true);
    g.chaos_counter = 1;
    return MoveOutcome::kChaosBurst;
  }
  return MoveOutcome::kPlayed;
}

PlayfieldLook LookOf(const GameState& g) {
  return PlayfieldLook{g.fill_string, g.field_colour, g.sound_on, g.practice_mode};
}

}  // namespace zq
