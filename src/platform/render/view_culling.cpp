#include "platform/render/view_culling.h"

#include <algorithm>
#include <cmath>

namespace game {

Frustum Frustum::Of(const Mat4& viewProjection, float farDistance) {
  Frustum f;
  // Gribb and Hartmann: the clip planes are sums and differences of the matrix's rows.
  const Vec4 row0(viewProjection[0][0], viewProjection[1][0], viewProjection[2][0], viewProjection[3][0]);
  const Vec4 row1(viewProjection[0][1], viewProjection[1][1], viewProjection[2][1], viewProjection[3][1]);
  const Vec4 row2(viewProjection[0][2], viewProjection[1][2], viewProjection[2][2], viewProjection[3][2]);
  const Vec4 row3(viewProjection[0][3], viewProjection[1][3], viewProjection[2][3], viewProjection[3][3]);
  f._planes[0] = row3 + row0;
  f._planes[1] = row3 - row0;
  f._planes[2] = row3 + row1;
  f._planes[3] = row3 - row1;
  f._planes[4] = row3 + row2;  // near
  f._planes[5] = row3 - row2;  // far
  for (Vec4& p : f._planes) {
    const float length = glm::length(Vec3(p));
    if (length > 0) p /= length;
  }
  // For a perspective view the last row gives w, a point's distance along the view axis (unit
  // length: the view has no scale). The cut keeps the points no further than farDistance.
  const float axisLength = glm::length(Vec3(row3));
  if (farDistance > 0 && axisLength > 0) {
    const Vec4 cut = Vec4(-Vec3(row3), farDistance - row3.w) / axisLength;
    if (cut.w < f._planes[5].w) f._planes[5] = cut;  // both face back along the axis: smaller w is nearer
  }
  return f;
}

bool Frustum::Intersects(const Bounds& box) const {
  if (box.empty()) return false;
  const Vec3 centre = (box.min + box.max) * 0.5f, half = (box.max - box.min) * 0.5f;
  for (const Vec4& p : _planes) {
    const Vec3 n(p);
    // The box's corner furthest along the plane's normal decides.
    const float reach = std::abs(n.x) * half.x + std::abs(n.y) * half.y + std::abs(n.z) * half.z;
    if (glm::dot(n, centre) + p.w + reach < 0) return false;
  }
  return true;
}

Bounds SweptTowards(const Bounds& box, Vec3 direction, float groundY) {
  if (box.empty() || direction.y >= -1e-3f) return box;
  const float drop = box.max.y - groundY;
  if (drop <= 0) return box;
  Bounds swept = box;
  const Vec3 shift = direction * (drop / -direction.y);
  swept.Add(Bounds{box.min + shift, box.max + shift});
  swept.min.y = std::max(swept.min.y, std::min(groundY, box.min.y));  // nothing below the ground matters
  return swept;
}

}  // namespace game
