#pragma once
// Random: a seedable generator; the same seed gives the same sequence on every machine.

#include <cstdint>

namespace game {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0x9E3779B97F4A7C15ull) { Seed(seed); }
  void Seed(std::uint64_t seed);
  // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  // Uniform float in [0, 1].
  float Value();
  std::uint64_t NextU64();

  // The process-wide generator the game uses where no generator is given.
  static Random& Shared();

 private:
  std::uint64_t _s[4];
};

}  // namespace game
