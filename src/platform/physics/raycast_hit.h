#pragma once
// RaycastHit: the closest hit of a ray or sphere cast.

#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace game {

class Collider;

struct RaycastHit {
  // The hit point on the collider's surface, world space.
  Vec3 point{0, 0, 0};
  // Outward unit normal of the surface at the point (for a sphere cast: from the point towards the
  // sphere's centre at the moment of contact).
  Vec3 normal{0, 1, 0};
  // Distance travelled along the cast from its origin, metres; 0 when it started touching.
  float distance = 0;
  // The collider hit.
  Ref<Collider> collider;
};

}  // namespace game
