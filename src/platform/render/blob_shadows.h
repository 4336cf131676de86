#pragma once
// Blob shadows: the cheap shadow quality. Each caster small next to the level (a character, a
// ragdoll, a hazard, a coin) gets one soft dark disc on the ground under it, stretched to its
// footprint, pushed along the light as it rises and fading with its height; the big pieces
// (floors, long walls) only receive. A caster standing inside a bigger one's footprint (a sword in
// a hand, a saw's hub) shares that one's disc. The discs cost a few small blended quads instead of
// a shadow map and a lookup for every lit pixel.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/shadow_fit.h"

namespace game {

struct BlobShadow {
  Vec3 center{0, 0, 0};  // on the ground, a little above it
  Vec2 halfSize{0, 0};   // world units along x and z
  float alpha = 0;       // darkness at the centre, 0..1
};

class BlobShadows {
 public:
  static constexpr float kMaxFootprint = 2.5f;  // world units: a caster wider than this is ground
  static constexpr float kFadeHeight = 3.0f;    // world units over its ground where a disc vanishes
  static constexpr float kLift = 0.02f;         // world units between the ground and the disc
  // A disc's centre is darker than the shadow map's even shade, as its edge is lighter: about the
  // same darkness over the disc.
  static constexpr float kDarkening = 1.4f;

  // True when a caster with these world bounds gets a disc (else it is big enough to be ground).
  static bool CastsBlob(const Bounds& bounds);

  // One disc per caster that is not inside a bigger caster's footprint, on the highest ground box
  // under its centre and below its bottom (at its own bottom when there is none). `lightDirection`
  // is the way light travels (unit); `strength` the darkness of a disc on the ground.
  void Build(std::span<const Bounds> casters, std::span<const Bounds> grounds, Vec3 lightDirection, float strength,
             std::vector<BlobShadow>& out);

 private:
  std::vector<std::uint32_t> _order;                           // casters, widest first
  std::vector<std::pair<std::int64_t, std::uint32_t>> _cells;  // (grid cell, rank in _order)
  std::vector<bool> _taken;                                    // by rank: given a disc
};

}  // namespace game
