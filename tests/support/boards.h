// Boards built by hand for the tests, from the board's rules alone (the
// board's own tests use them without the game).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/board.h"

namespace zq::testing {

// The usual formation: 1 to N*N-1 in order, the blank in the last cell.
inline BoardState UsualBoard(int16_t size) {
  BoardState b;
  ResetBoard(b, size);
  return b;
}

// The usual formation with the given moves applied.
inline BoardState BoardAfter(int16_t size, std::initializer_list<Direction> moves) {
  BoardState b = UsualBoard(size);
  for (Direction d : moves) ApplyMove(b, d);
  return b;
}

}  // namespace zq::testing
