#include "support/harness.h"

#include "core/shuffle.h"

namespace zq::testing {

void Harness::SetUpBoard(int16_t n, char pattern) {
  g.size = n;
  g.goal_pattern = pattern;
  SetUpRound(g);
}

BoardState BoardAfter(GameState& g, std::initializer_list<Direction> moves) {
  BoardState b;
  ResetBoard(g, b);
  for (Direction d : moves) ApplyMove(g, b, d, false);
  return b;
}

}  // namespace zq::testing
