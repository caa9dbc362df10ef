// Making the puzzle and playing it: goal formations, scrambles, the round's
// set-up, and the player's move with its click and the chaos rule.
#pragma once

#include <cstdint>

#include "core/board.h"
#include "game/game_state.h"

namespace zq {

// A move on the board on the screen, its two cells drawn again with the
// number in yellow. It becomes the last direction, whose reverse the
// computer player may not begin with.
void MovePlayBoard(Console& con, RoundState& round, Direction direction);

// `count` random legal moves from the console's random source (fewer when a
// key is pending once more than three quarters are made), each drawn where
// `layout` puts the board when `redraw` is set. Returns the direction of the
// last one.
Direction ScrambleBoard(Console& con, const BoardLayout& layout, BoardState& board, int32_t count,
                        bool redraw);
// The usual formation of size N, or for 'R' a random one made by 2 x N^3
// random legal moves from it.
BoardState MakeGoal(Console& con, int16_t size, char pattern);
// The round the player chose: its goal, the board scrambled by N^4 moves,
// the playfield drawn.
void SetUpRound(GameState& g, const RoundChoice& choice);

// What a player's move led to. The rest of a slide is played only after
// kPlayed: a solved board ends the round, and after a burst the run the
// player pointed at is no longer there.
enum class MoveOutcome { kPlayed, kSolved, kChaosBurst };
// A legal move of the player's: the move, its click, the solved test and
// the chaos count.
MoveOutcome MakePlayerMove(GameState& g, Direction direction);

// How the playfield is drawn in the game's present state.
PlayfieldLook LookOf(const GameState& g);

}  // namespace zq
