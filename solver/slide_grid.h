// Moves on an n x n board as the complete method sees them: cells 0-based,
// row by row from the top left, and a move named by core's directions (the
// way the moving number travels), so the blank goes the other way: Up takes
// the number below the blank, Right the one to its left.
#pragma once

#include <cstdint>

#include "core/board.h"

namespace zq::slide {

// The blank's cell after `direction`, or -1 when the move is not legal.
constexpr int BlankAfter(int n, int blank, int direction) {
  switch (direction) {
    case kUp:
      return blank + n < n * n ? blank + n : -1;
    case kRight:
      return blank % n != 0 ? blank - 1 : -1;
    case kDown:
      return blank >= n ? blank - n : -1;
    case kLeft:
      return blank % n != n - 1 ? blank + 1 : -1;
    default:
      return -1;
  }
}

// The move that takes the blank from `from` to the neighbouring cell `to`.
constexpr Direction DirectionBetween(int n, int from, int to) {
  if (to == from + n) return kUp;
  if (to == from - n) return kDown;
  if (to == from - 1) return kRight;
  return kLeft;
}

}  // namespace zq::slide
