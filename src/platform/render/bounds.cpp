#include "platform/render/bounds.h"

#include <cmath>

namespace game {

Bounds Bounds::Transformed(const Bounds& local, const Mat4& model) {
  Bounds out;
  if (local.empty()) return out;
  if (model[0][3] == 0 && model[1][3] == 0 && model[2][3] == 0 && model[3][3] == 1) {
    // Affine: the centre moves, and each axis of the result gathers the matrix's absolute reach
    // over the box's half extents (the same box as the eight corners give, in a third of the work).
    const Vec3 centre = Vec3(model * Vec4(local.center(), 1.0f));
    const Vec3 half = (local.max - local.min) * 0.5f;
    Vec3 reach(0);
    for (int column = 0; column < 3; ++column) reach += glm::abs(Vec3(model[column])) * half[column];
    out.min = centre - reach;
    out.max = centre + reach;
    return out;
  }
  for (int k = 0; k < 8; ++k) {
    const Vec3 corner((k & 1) ? local.max.x : local.min.x, (k & 2) ? local.max.y : local.min.y,
                      (k & 4) ? local.max.z : local.min.z);
    out.Add(Vec3(model * Vec4(corner, 1.0f)));
  }
  return out;
}

}  // namespace game
