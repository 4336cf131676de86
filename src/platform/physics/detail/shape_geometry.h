#pragma once
// Exact geometry of the three collider shapes in world space, and the queries on them: ray entry,
// swept sphere entry, sphere overlap, closest point. The queries of PhysicsWorld use these instead
// of the physics library's own narrow phase, which is approximate for rays (convex casts that land
// centimetres off a box), rounds box edges by its collision margin, and misses surfaces within
// about a centimetre of a ray's origin.

#include "platform/core/math.h"

namespace game::detail {

enum class ShapeKind { Box, Sphere, Capsule };

// A collider's authored shape in its object's local space (before the object's scale).
struct ShapeDesc {
  ShapeKind kind = ShapeKind::Box;
  Vec3 center{0, 0, 0};
  Vec3 size{1, 1, 1};   // box: full edge lengths
  float radius = 0.5f;  // sphere, capsule
  float height = 2.0f;  // capsule: end to end, caps included
  int axis = 1;         // capsule: 0 = X, 1 = Y, 2 = Z
  bool isTrigger = false;
  friend bool operator==(const ShapeDesc&, const ShapeDesc&) = default;
};

// A shape placed in the world: the collider's shape with the object's placement and lossy scale.
struct WorldShape {
  ShapeKind kind = ShapeKind::Box;
  Vec3 center{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // box
  float radius = 0.5f;                 // sphere, capsule
  Vec3 axis{0, 1, 0};                  // capsule: unit direction of its segment
  float halfSegment = 0.5f;            // capsule: half the length of its segment (caps excluded)
  Vec3 aabbMin{0, 0, 0}, aabbMax{0, 0, 0};
};

// Places `desc` at world position `p`, rotation `q` and lossy scale `s`. Negative scales act as
// their absolute values; a sphere takes the largest scale, a capsule's radius the larger of the two
// scales across its axis.
WorldShape PlaceShape(const ShapeDesc& desc, Vec3 p, Quat q, Vec3 s);

// Rotation that turns +Y onto a capsule's axis (0 X, 1 Y, 2 Z).
Quat CapsuleAxisRotation(int axis);

// Origins closer to a surface than this count as on it (metres).
inline constexpr float kSurfaceTolerance = 1e-4f;

struct ShapeHit {
  float distance;  // along the unit direction, from the origin
  Vec3 normal;     // outward surface normal at the hit
};

// Where a ray (unit direction) first enters the shape within maxDistance. A ray whose origin lies
// inside the shape does not hit it; an origin on the surface (within kSurfaceTolerance) moving
// inward hits at distance 0.
bool RayShape(const WorldShape& shape, Vec3 origin, Vec3 dir, float maxDistance, ShapeHit& hit);

// Where a sphere of `radius` moving from `origin` along the unit `dir` first touches the shape
// within maxDistance. A sphere that already touches the shape at the origin hits at distance 0.
// `point` is the touched point on the shape.
bool SweepSphereShape(const WorldShape& shape, Vec3 origin, float radius, Vec3 dir, float maxDistance, ShapeHit& hit,
                      Vec3& point);

// The point of the shape (surface or inside) closest to `p`; `p` itself when inside.
Vec3 ClosestPoint(const WorldShape& shape, Vec3 p);

// Whether the sphere touches or overlaps the shape (touching counts).
bool SphereOverlaps(const WorldShape& shape, Vec3 center, float radius);

}  // namespace game::detail
