// A 4 x 4 round whose search commits for a while (18 moves) and then circles
// for ever with no commit: each branch takes its blank round a 2 x 2 block,
// and the branch boards and forbidden moves repeat every 12 steps.
#pragma once

#include <cstdint>
#include <vector>

#include "core/board.h"

namespace zq {

inline const std::vector<int16_t> kCyclingBoard = {13, 11, 3, 4,  12, 16, 7, 2,
                                                   5,  8,  9, 14, 10, 6,  1, 15};
inline constexpr Direction kCyclingLastMove = kLeft;
// The real board once the committed moves have been played.
inline const std::vector<int16_t> kCyclingBoardCommitted = {11, 8,  3,  4,  13, 6, 7,  2,
                                                            12, 10, 16, 15, 5,  1, 14, 9};
inline constexpr int kCyclingCommittedMoves = 18;

}  // namespace zq
