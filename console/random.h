// The game's random source: xoshiro128** seeded through splitmix64, and
// RandomBelow by Lemire's multiply-and-reject, so that a seed gives the same
// game with every compiler and standard library.
#pragma once

#include <cstdint>

namespace zq {

class Random {
 public:
  explicit Random(uint64_t seed = 0) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t Next();
  // Uniform 0 .. n - 1; n < 1 gives 0.
  int Below(int n);

 private:
  uint32_t s_[4]{};
};

}  // namespace zq
