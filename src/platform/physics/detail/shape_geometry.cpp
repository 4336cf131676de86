/*
 * Places boxes, spheres and capsules in the world and answers ray, swept-sphere, closest-point and
 * overlap tests against them with exact geometry. PlaceShape turns a local description plus
 * position, rotation and scale into a WorldShape, and the tests read that shape without keeping
 * any state. A sphere sweep first checks for an overlap at the start, then casts a ray against the
 * shape grown by the radius, and finally takes the contact from the ungrown shape. Cast directions
 * must be unit length, so that the parameter along the ray is a distance; the sweep also accepts a
 * zero direction.
 */
#include "platform/physics/detail/shape_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game::detail {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

Vec3 Abs(Vec3 v) { return Vec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }
float MaxComponent(Vec3 v) { return std::max(v.x, std::max(v.y, v.z)); }

// Entry and exit of the line o + t·d (d unit) into a sphere; false when the line misses it.
// Written to keep precision for long rays: the far root comes from the product of the roots.
bool LineSphere(Vec3 o, Vec3 d, Vec3 c, float r, float& tEnter, float& tExit) {
  const Vec3 m = o - c;
  const float b = glm::dot(m, d);
  const float cc = glm::dot(m, m) - r * r;
  const float disc = b * b - cc;
  if (disc < 0) return false;
  const float sq = std::sqrt(disc);
  // Adding terms of equal sign avoids cancellation, and the other root is cc divided by this one.
  // With o 5 before the centre and r = 1: b = -5, cc = 24, sq = 1, so tExit = 6 and tEnter = 24 /
  // 6 = 4.
  if (b <= 0) {
    tExit = -b + sq;
    tEnter = tExit != 0 ? cc / tExit : 0;
  } else {
    tEnter = -b - sq;
    tExit = tEnter != 0 ? cc / tEnter : 0;
  }
  // Rounding in the division can leave two nearly equal roots in the wrong order.
  if (tEnter > tExit) std::swap(tEnter, tExit);
  return true;
}

// Slab test in the box's own frame. Returns the entry and exit, and the axis (with sign) of the
// face entered.
bool LineBox(Vec3 o, Vec3 d, Vec3 h, float& tEnter, float& tExit, int& axis, float& sign) {
  tEnter = -kInf;
  tExit = kInf;
  axis = 0;
  sign = 1;
  for (int i = 0; i < 3; ++i) {
    // A line parallel to this slab never crosses its faces, so it misses if it starts outside and
    // otherwise puts no limit on t. Skipping it also avoids dividing by zero.
    if (std::fabs(d[i]) < 1e-12f) {
      if (std::fabs(o[i]) > h[i]) return false;
      continue;
    }
    const float inv = 1.0f / d[i];
    float t1 = (-h[i] - o[i]) * inv, t2 = (h[i] - o[i]) * inv;
    float s = -1;  // entering through the -h face when moving in +i
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    // The last slab entered decides the face. The strict comparison keeps the lower axis when the
    // line meets an edge exactly.
    if (t1 > tEnter) {
      tEnter = t1;
      axis = i;
      sign = s;
    }
    tExit = std::min(tExit, t2);
    if (tEnter > tExit) return false;
  }
  return true;
}

// An entry counts when the ray reaches it at or after (about) its origin.
bool EntryCounts(float tEnter, float tExit, float maxDistance) {
  // An origin deeper inside than the tolerance has its entry too far behind it and gives no hit,
  // while one resting on the surface still does. Callers clamp the slightly negative entry to 0.
  return tExit >= 0 && tEnter >= -kSurfaceTolerance && tEnter <= maxDistance;
}

// The axis must be unit length and halfSegment not negative, or the clamp range would be reversed.
Vec3 ClosestOnSegment(Vec3 p, Vec3 c, Vec3 axis, float halfSegment) {
  const float s = std::clamp(glm::dot(p - c, axis), -halfSegment, halfSegment);
  return c + axis * s;
}

bool RayBox(const WorldShape& b, Vec3 origin, Vec3 dir, float maxDistance, ShapeHit& hit) {
  const Quat inv = glm::inverse(b.rotation);
  // Rotation preserves lengths, so distances found in the box's frame hold in the world and only
  // the normal has to be turned back.
  const Vec3 o = inv * (origin - b.center), d = inv * dir;
  float t0, t1, sign;
  int axis;
  if (!LineBox(o, d, b.halfExtents, t0, t1, axis, sign) || !EntryCounts(t0, t1, maxDistance)) return false;
  Vec3 n(0);
  n[axis] = sign;
  hit = {std::max(t0, 0.0f), b.rotation * n};
  return true;
}

bool RaySphere(Vec3 c, float r, Vec3 origin, Vec3 dir, float maxDistance, ShapeHit& hit) {
  float t0, t1;
  if (!LineSphere(origin, dir, c, r, t0, t1) || !EntryCounts(t0, t1, maxDistance)) return false;
  const float t = std::max(t0, 0.0f);
  hit = {t, math::Normalized(origin + dir * t - c)};
  return true;
}

// A capsule is its lateral cylinder and two end spheres; the ray enters it where it first enters
// one of them. The flat ends of the cylinder lie inside the spheres and never count.
bool RayCapsule(Vec3 c, Vec3 axis, float halfSegment, float r, Vec3 origin, Vec3 dir, float maxDistance,
                ShapeHit& hit) {
  const Vec3 onSeg = ClosestOnSegment(origin, c, axis, halfSegment);
  // Without this, a ray starting between the ends would report an end sphere ahead of it. With
  // halfSegment 2 and r = 1, a ray from the centre along the axis would enter the far sphere at t
  // = 1.
  if (glm::length(origin - onSeg) < r - kSurfaceTolerance) return false;  // inside
  float best = kInf;
  const Vec3 m = origin - c;
  // Dropping the parts along the axis reduces the cylinder to a circle. np is generally shorter
  // than unit length, hence the factor a in the quadratic.
  const Vec3 mp = m - axis * glm::dot(m, axis), np = dir - axis * glm::dot(dir, axis);
  const float a = glm::dot(np, np);
  // A ray parallel to the axis cannot enter through the side, so the end spheres alone decide.
  if (a > 1e-12f) {
    const float b = glm::dot(mp, np), cc = glm::dot(mp, mp) - r * r;
    const float disc = b * b - a * cc;
    if (disc >= 0) {
      const float sq = std::sqrt(disc);
      const float t0 = b <= 0 ? cc / (-b + sq) : (-b - sq) / a;
      const float t1 = b <= 0 ? (-b + sq) / a : cc / (-b - sq);
      const float tEnter = std::min(t0, t1), tExit = std::max(t0, t1);
      const float s = glm::dot(m + dir * std::max(tEnter, 0.0f), axis);
      // Beyond halfSegment the entry lies on the endless cylinder, not the capsule. The finiteness
      // test drops the 0 / 0 that arises when b and sq are both zero.
      if (std::isfinite(tEnter) && EntryCounts(tEnter, tExit, maxDistance) && std::fabs(s) <= halfSegment)
        best = std::max(tEnter, 0.0f);
    }
  }
  for (float end : {-halfSegment, halfSegment}) {
    float t0, t1;
    if (LineSphere(origin, dir, c + axis * end, r, t0, t1) && EntryCounts(t0, t1, maxDistance))
      best = std::min(best, std::max(t0, 0.0f));
  }
  if (best == kInf) return false;
  const Vec3 p = origin + dir * best;
  // Measuring from the nearest segment point gives the right normal on both the side and the
  // rounded ends.
  hit = {best, math::Normalized(p - ClosestOnSegment(p, c, axis, halfSegment))};
  return true;
}

// A sphere swept against a box meets the box grown by the radius: three slabs (the box grown along
// one axis each) and a capsule around each of the twelve edges.
bool SweepBox(const WorldShape& b, Vec3 origin, float radius, Vec3 dir, float maxDistance, float& best) {
  const Quat inv = glm::inverse(b.rotation);
  const Vec3 o = inv * (origin - b.center), d = inv * dir;
  float t0, t1, sign;
  int axis;
  // The fully grown box encloses the rounded one, so missing it rules out a hit early. Its sharp
  // corners stick out, so passing proves nothing yet.
  if (!LineBox(o, d, b.halfExtents + Vec3(radius), t0, t1, axis, sign) || !EntryCounts(t0, t1, maxDistance))
    return false;
  best = kInf;
  for (int i = 0; i < 3; ++i) {
    Vec3 h = b.halfExtents;
    h[i] += radius;
    if (LineBox(o, d, h, t0, t1, axis, sign) && EntryCounts(t0, t1, maxDistance))
      best = std::min(best, std::max(t0, 0.0f));
  }
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    Vec3 edgeAxis(0);
    edgeAxis[i] = 1;
    for (float sj : {-1.0f, 1.0f})
      for (float sk : {-1.0f, 1.0f}) {
        Vec3 c(0);
        c[j] = sj * b.halfExtents[j];
        c[k] = sk * b.halfExtents[k];
        ShapeHit h;
        // The best distance so far serves as the limit, so later edges can only improve on it.
        // Corners need no test of their own, because the capsules' end spheres cover them.
        if (RayCapsule(c, edgeAxis, b.halfExtents[i], radius, o, d, std::min(maxDistance, best), h))
          best = std::min(best, h.distance);
      }
  }
  return best != kInf;
}

}  // namespace

Quat CapsuleAxisRotation(int axis) {
  if (axis == 0) return math::AngleAxis(-90, Vec3(0, 0, 1));  // +Y onto +X
  if (axis == 2) return math::AngleAxis(90, Vec3(1, 0, 0));   // +Y onto +Z
  return math::Identity();
}

WorldShape PlaceShape(const ShapeDesc& desc, Vec3 p, Quat q, Vec3 s) {
  const Vec3 as = Abs(s);
  WorldShape w;
  w.kind = desc.kind;
  w.rotation = q;
  // The offset uses the signed scale, so a negative scale mirrors the centre, while sizes use
  // absolute values.
  w.center = p + q * (desc.center * s);
  Vec3 extent(0);
  switch (desc.kind) {
    case ShapeKind::Box: {
      w.halfExtents = Abs(desc.size * as) * 0.5f;
      // Each world extent sums the half extents weighted by the absolute matrix entries. A box
      // with half extents of 1 turned 45 degrees about Z reaches about 0.707 + 0.707 = 1.414 along
      // X.
      const glm::mat3 r = glm::mat3_cast(q);
      for (int i = 0; i < 3; ++i)
        extent[i] = std::fabs(r[0][i]) * w.halfExtents.x + std::fabs(r[1][i]) * w.halfExtents.y +
                    std::fabs(r[2][i]) * w.halfExtents.z;
      break;
    }
    case ShapeKind::Sphere:
      // A sphere stays round under uneven scale by taking the largest factor: radius 0.5 at scale
      // (1, 2, 3) becomes 1.5.
      w.radius = std::fabs(desc.radius) * MaxComponent(as);
      extent = Vec3(w.radius);
      break;
    case ShapeKind::Capsule: {
      const int a = std::clamp(desc.axis, 0, 2);
      w.radius = std::fabs(desc.radius) * std::max(as[(a + 1) % 3], as[(a + 2) % 3]);
      // The half height is at least the radius, so halfSegment never goes negative. Height 4 with
      // radius 0.5 leaves 1.5, while height 1 with radius 1 leaves 0, which is a sphere.
      const float halfHeight = std::max(std::fabs(desc.height) * as[a] * 0.5f, w.radius);
      w.halfSegment = halfHeight - w.radius;
      Vec3 local(0);
      local[a] = 1;
      w.axis = q * local;
      extent = Abs(w.axis) * w.halfSegment + Vec3(w.radius);
      break;
    }
  }
  w.aabbMin = w.center - extent;
  w.aabbMax = w.center + extent;
  return w;
}

bool RayShape(const WorldShape& shape, Vec3 origin, Vec3 dir, float maxDistance, ShapeHit& hit) {
  switch (shape.kind) {
    case ShapeKind::Box:
      return RayBox(shape, origin, dir, maxDistance, hit);
    case ShapeKind::Sphere:
      return RaySphere(shape.center, shape.radius, origin, dir, maxDistance, hit);
    case ShapeKind::Capsule:
      return RayCapsule(shape.center, shape.axis, shape.halfSegment, shape.radius, origin, dir, maxDistance, hit);
  }
  return false;
}

Vec3 ClosestPoint(const WorldShape& shape, Vec3 p) {
  switch (shape.kind) {
    case ShapeKind::Box: {
      const Vec3 local = glm::inverse(shape.rotation) * (p - shape.center);
      return shape.center + shape.rotation * glm::clamp(local, -shape.halfExtents, shape.halfExtents);
    }
    case ShapeKind::Sphere: {
      const Vec3 d = p - shape.center;
      const float len = glm::length(d);
      // A zero length takes the first branch, so the division never sees it.
      return len <= shape.radius ? p : shape.center + d * (shape.radius / len);
    }
    case ShapeKind::Capsule: {
      const Vec3 s = ClosestOnSegment(p, shape.center, shape.axis, shape.halfSegment);
      const Vec3 d = p - s;
      const float len = glm::length(d);
      return len <= shape.radius ? p : s + d * (shape.radius / len);
    }
  }
  return p;
}

bool SphereOverlaps(const WorldShape& shape, Vec3 center, float radius) {
  const Vec3 d = ClosestPoint(shape, center) - center;
  // The relative slack vanishes at radius 0, where the absolute term still accepts a point within
  // about 1e-6 of the shape.
  return glm::dot(d, d) <= radius * radius * (1 + 1e-6f) + 1e-12f;
}

bool SweepSphereShape(const WorldShape& shape, Vec3 origin, float radius, Vec3 dir, float maxDistance, ShapeHit& hit,
                      Vec3& point) {
  // This must come first, since the ray tests below reject origins inside the grown shape. A
  // centre inside the shape has no outward direction, so the normal falls back to -dir, which is
  // zero for a cast without direction.
  if (SphereOverlaps(shape, origin, radius)) {
    point = ClosestPoint(shape, origin);
    const Vec3 n = math::Normalized(origin - point);
    hit = {0, n == Vec3(0) ? -dir : n};
    return true;
  }
  if (glm::dot(dir, dir) < 0.5f) return false;  // no direction: only a touch at the origin counts
  float t = kInf;
  ShapeHit h;
  switch (shape.kind) {
    case ShapeKind::Box:
      if (!SweepBox(shape, origin, radius, dir, maxDistance, t)) return false;
      break;
    case ShapeKind::Sphere:
      // With radii 1 and 0.5 and centres 5 apart, a head-on sweep stops at t = 3.5, and the
      // contact point lies 4 from the origin.
      if (!RaySphere(shape.center, shape.radius + radius, origin, dir, maxDistance, h)) return false;
      t = h.distance;
      break;
    case ShapeKind::Capsule:
      if (!RayCapsule(shape.center, shape.axis, shape.halfSegment, shape.radius + radius, origin, dir, maxDistance, h))
        return false;
      t = h.distance;
      break;
  }
  const Vec3 c = origin + dir * t;
  point = ClosestPoint(shape, c);
  const Vec3 n = math::Normalized(c - point);
  hit = {t, n == Vec3(0) ? -dir : n};
  return true;
}

}  // namespace game::detail
