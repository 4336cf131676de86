#pragma once
// Ray: a half-line from an origin along a unit direction, in world units.

#include "platform/core/math.h"

namespace game {

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};  // unit length
  // The point `distance` world units along the ray.
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace game
