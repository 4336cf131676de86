#pragma once
// Integer sums that stop at the ends of int instead of wrapping (a wrapped sum is undefined
// behaviour, and a coin balance that wraps loses every coin).

#include <limits>

namespace game {

// a + b, held to [INT_MIN, INT_MAX].
constexpr int SaturatingAdd(int a, int b) {
  int sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

// a - b, held to [INT_MIN, INT_MAX].
constexpr int SaturatingSub(int a, int b) {
  int difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

}  // namespace game
