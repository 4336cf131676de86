#pragma once
// Bounds: an axis-aligned box in world (or any one) space; the default one is empty.

#include "platform/core/math.h"

namespace game {

struct Bounds {
  Vec3 min{1e30f}, max{-1e30f};
  bool empty() const { return min.x > max.x; }
  Vec3 center() const { return (min + max) * 0.5f; }
  void Add(Vec3 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void Add(const Bounds& b) {
    if (!b.empty()) Add(b.min), Add(b.max);
  }
  // The bounds of the eight corners of `local` moved by `model`.
  static Bounds Transformed(const Bounds& local, const Mat4& model);
};

}  // namespace game
