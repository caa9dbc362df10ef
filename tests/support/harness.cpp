#include "support/harness.h"

#include "game/round.h"

namespace zq::testing {

void Harness::SetUpBoard(int16_t n, char pattern) { SetUpRound(g, RoundChoice{n, pattern}); }

BoardState BoardAfter(int16_t size, std::initializer_list<Direction> moves) {
  BoardState b;
  ResetBoard(b, size);
  for (Direction d : moves) ApplyMove(b, d);
  return b;
}

}  // namespace zq::testing
