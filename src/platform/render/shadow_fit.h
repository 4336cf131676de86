#pragma once
// Fitting the directional light's shadow map to what the camera sees.
//
// The map covers the part of the receivers' bounds inside the camera's view (cut off at a shadow
// distance), seen from the light; its depth range reaches back towards the light far enough to
// hold every caster that can throw a shadow into that region. A small map then keeps its texels
// where the player looks instead of spreading them over the whole level.
// The covered rectangle is sized in steps and placed on the map's texel grid, in a light space
// that does not turn with the camera: while the camera glides, shadow edges stay still instead of
// crawling from one texel to the next.

#include <span>

#include "platform/core/math.h"
#include "platform/render/bounds.h"

namespace game {

struct ShadowFit {
  bool ok = false;              // false: no receiver in view, nothing to shadow
  Mat4 viewProjection{1.0f};    // world to the light's clip space (depth -1..1)
  float width = 0, height = 0;  // world units the map covers across and up
};

// `cameraViewProjection`: the camera's world-to-clip matrix (depth -1..1); the view is cut off
// `shadowDistance` world units from its near plane. `lightDirection`: the way light
// travels (unit). `casters` may be empty; each caster beyond the covered region keeps the map's
// depth range from stretching towards it, so the caller can skip drawing it (see CasterCovered).
ShadowFit FitShadowToView(const Mat4& cameraViewProjection, float shadowDistance, Vec3 lightDirection,
                          const Bounds& receivers, std::span<const Bounds> casters, int mapSize);

// True when the caster's bounds can darken any part of the covered region.
bool CasterCovered(const ShadowFit& fit, const Bounds& caster);

}  // namespace game
