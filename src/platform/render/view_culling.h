#pragma once
// View culling: which draws can show in a camera's picture or darken it through the shadow map.
//
// A Frustum is the six planes of a view-projection; Intersects() keeps a box that may overlap the
// volume (it may keep a few boxes just outside a corner, never drops one inside). A shadow caster
// outside the view can still darken what is in it: its box swept along the light down to the
// ground it can reach (SweptTowards) is tested against the view cut at the shadow distance.

#include "platform/core/math.h"
#include "platform/render/shadow_fit.h"

namespace game {

class Frustum {
 public:
  // The volume that `viewProjection` (world to GL clip space, depth -1..1) maps into the clip cube;
  // with `farDistance` > 0 its far plane moves to that many world units from the camera along the
  // view axis, when nearer.
  static Frustum Of(const Mat4& viewProjection, float farDistance = 0);

  // False only when the box lies wholly outside one of the planes.
  bool Intersects(const Bounds& box) const;

 private:
  Vec4 _planes[6];  // inside: dot(xyz, p) + w >= 0
};

// The box grown along `direction` (unit, the way light travels) until its top has come down to
// `groundY`: everything its shadow can fall on above that height.
Bounds SweptTowards(const Bounds& box, Vec3 direction, float groundY);

}  // namespace game
