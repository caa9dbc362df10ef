// Making the puzzle: goal formations, scrambles, round set-up and the
// player's move with its chaos rule.
#pragma once

#include <cstdint>

#include "core/board.h"

namespace zq {

void ScrambleBoard(GameState& g, BoardState& board, int32_t count, bool redraw);
void MakeGoal(GameState& g, char pattern, BoardState& board);
void SetUpRound(GameState& g);
void MakePlayerMove(GameState& g);

}  // namespace zq
