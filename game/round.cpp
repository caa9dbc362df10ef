#include "game/round.h"

#include "console/screen_services.h"
#include "display/playfield.h"
#include "game/computer_play.h"
#include "presentation/wipes.h"

namespace zq {

namespace {
Direction RandomDirection(Console& con) { return static_cast<Direction>(con.RandomBelow(4) + 1); }

}  // namespace

void MovePlayBoard(Console& con, RoundState& round, Direction direction) {
  const MovedPair moved = ApplyMove(round.play, direction);
  round.last_direction = direction;
  RedrawMovedPair(con, round.layout, round.play, moved, kNumberColour);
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
  g.round.size = choice.size;
  g.round.layout = ComputeBoardOrigin(g.round.size);
  g.round.goal = MakeGoal(g.con, g.round.size, choice.goal_pattern);
  ResetBoard(g.round.play, g.round.size);
  const int32_t n = g.round.size;
  // The last scramble move is the latest move on the board on the screen.
  g.round.last_direction = ScrambleBoard(g.con, g.round.layout, g.round.play, n * n * n * n, false);
  DrawPlayfield(g.con, g.round.layout, g.round.play, LookOf(g), WipeKind::kRandom);
  g.round.hint_blink.shown_hint_tile = g.round.goal.TileAt(1);
  g.round.gave_up = false;
  PrepareComputerPlay(g.computer, g.round.goal);
}

MoveOutcome MakePlayerMove(GameState& g, Direction direction) {
  MovePlayBoard(g.con, g.round, direction);
  if (g.settings.sound_on) Tone(g.con, 125, 60);
  // A solving move is not counted. Otherwise the solved test also picks the
  // number the hint blinks.
  const int16_t misplaced = FirstMisplacedCell(g.round.play, g.round.goal);
  if (misplaced == 0) return MoveOutcome::kSolved;
  g.round.hint_tile = g.round.goal.TileAt(misplaced);
  if (g.settings.practice_mode) return MoveOutcome::kPlayed;
  ++g.round.chaos_counter;
  if (g.round.chaos_counter > 4 * g.round.size) {
    g.round.last_direction = ScrambleBoard(g.con, g.round.layout, g.round.play,
                                           (g.round.size - 1) * (g.round.size - 1), true);
    g.round.chaos_counter = 1;
    return MoveOutcome::kChaosBurst;
  }
  return MoveOutcome::kPlayed;
}

PlayfieldLook LookOf(const GameState& g) {
  return PlayfieldLook{g.progress.fill_string, g.progress.field_colour, g.settings.sound_on,
                       g.settings.practice_mode};
}

}  // namespace zq
