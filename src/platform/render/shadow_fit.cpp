#include "platform/render/shadow_fit.h"

#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

namespace game {
namespace {

struct Plane {
  Vec3 normal{0, 1, 0};  // points inside
  float d = 0;           // inside: dot(normal, p) + d >= 0
  float Distance(Vec3 p) const { return glm::dot(normal, p) + d; }
};

Plane PlaneThrough(Vec3 a, Vec3 b, Vec3 c, Vec3 inside) {
  Vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  n = len > 0 ? n / len : Vec3(0, 1, 0);
  if (glm::dot(n, inside - a) < 0) n = -n;
  return {n, -glm::dot(n, a)};
}

// The camera's view volume, its far end cut at `distance` along each edge: near corners 0-3, far 4-7.
std::array<Vec3, 8> ViewCorners(const Mat4& viewProjection, float distance) {
  const Mat4 inverse = glm::inverse(viewProjection);
  std::array<Vec3, 8> c;
  for (int i = 0; i < 8; ++i) {
    const Vec4 ndc((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 1.0f);
    const Vec4 w = inverse * ndc;
    c[i] = Vec3(w) / w.w;
  }
  for (int i = 0; i < 4; ++i) {
    const Vec3 edge = c[i + 4] - c[i];
    const float len = glm::length(edge);
    if (len > distance) c[i + 4] = c[i] + edge * (distance / len);
  }
  return c;
}

// The planes bounding the view volume and the box, all facing inwards.
std::vector<Plane> BoundingPlanes(const std::array<Vec3, 8>& c, const Bounds& box) {
  Vec3 centre(0);
  for (const Vec3& p : c) centre += p / 8.0f;
  static constexpr int kFaces[6][3] = {{0, 1, 2}, {4, 5, 6}, {0, 2, 4}, {1, 3, 5}, {0, 1, 4}, {2, 3, 6}};
  std::vector<Plane> planes;
  planes.reserve(12);
  for (const auto& f : kFaces) planes.push_back(PlaneThrough(c[f[0]], c[f[1]], c[f[2]], centre));
  for (int axis = 0; axis < 3; ++axis) {
    Vec3 n(0);
    n[axis] = 1;
    planes.push_back({n, -box.min[axis]});
    planes.push_back({-n, box.max[axis]});
  }
  return planes;
}

// The corners of the region inside every plane: each is where three planes meet.
std::vector<Vec3> RegionCorners(const std::vector<Plane>& planes, float tolerance) {
  std::vector<Vec3> corners;
  const std::size_t n = planes.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      for (std::size_t k = j + 1; k < n; ++k) {
        const glm::mat3 m = glm::transpose(glm::mat3(planes[i].normal, planes[j].normal, planes[k].normal));
        const float det = glm::determinant(m);
        if (std::abs(det) < 1e-6f) continue;
        const Vec3 p = glm::inverse(m) * Vec3(-planes[i].d, -planes[j].d, -planes[k].d);
        bool inside = true;
        for (const Plane& q : planes) inside = inside && q.Distance(p) >= -tolerance;
        if (inside) corners.push_back(p);
      }
  return corners;
}

// Sizes grow in steps of an eighth of their power of two, so a region that breathes a little as
// the camera turns keeps its size, and with it the texel grid.
float SizeStep(float extent) { return std::max(std::exp2(std::floor(std::log2(std::max(extent, 1e-3f)))) / 8, 1e-3f); }

Mat4 LightRotation(Vec3 direction) {
  const Vec3 up = std::abs(direction.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  return glm::lookAtLH(Vec3(0), direction, up);
}

}  // namespace

ShadowFit FitShadowToView(const Mat4& cameraViewProjection, float shadowDistance, Vec3 lightDirection,
                          const Bounds& receivers, std::span<const Bounds> casters, int mapSize) {
  ShadowFit fit;
  if (receivers.empty() || mapSize < 4) return fit;
  const auto corners = ViewCorners(cameraViewProjection, shadowDistance);
  const float scale = std::max(glm::length(receivers.max - receivers.min), 1.0f);
  const std::vector<Vec3> region = RegionCorners(BoundingPlanes(corners, receivers), 1e-4f * scale);
  if (region.empty()) return fit;

  // 1. The region seen from the light.
  const Mat4 lightView = LightRotation(lightDirection);
  Bounds inLight;
  for (const Vec3& p : region) inLight.Add(Vec3(lightView * Vec4(p, 1.0f)));

  // 2. The covered rectangle, sized in steps and on the texel grid, with a texel to spare each side.
  Vec2 lo, size;
  for (int axis = 0; axis < 2; ++axis) {
    const float extent = inLight.max[axis] - inLight.min[axis];
    const float step = SizeStep(extent);
    const float texel = std::ceil(extent / step) * step / static_cast<float>(mapSize - 2);
    size[axis] = texel * static_cast<float>(mapSize);
    lo[axis] = std::floor(inLight.min[axis] / texel) * texel - texel;
  }

  // 3. Depth: from the nearest caster over the rectangle to the far side of the region.
  float zNear = inLight.min.z, zFar = inLight.max.z;
  for (const Bounds& caster : casters) {
    const Bounds c = Bounds::Transformed(caster, lightView);
    if (c.max.x < lo.x || c.min.x > lo.x + size.x || c.max.y < lo.y || c.min.y > lo.y + size.y) continue;
    if (c.min.z > zFar) continue;
    zNear = std::min(zNear, c.min.z);
  }
  // Whole units with half a unit to spare, so the depth range too holds still while the camera moves.
  zNear = std::floor(zNear - 0.5f);
  zFar = std::ceil(zFar + 0.5f);
  const Mat4 projection = glm::orthoLH_NO(lo.x, lo.x + size.x, lo.y, lo.y + size.y, zNear, zFar);
  fit.viewProjection = projection * lightView;
  fit.width = size.x;
  fit.height = size.y;
  fit.ok = true;
  return fit;
}

bool CasterCovered(const ShadowFit& fit, const Bounds& caster) {
  if (!fit.ok || caster.empty()) return false;
  const Bounds c = Bounds::Transformed(caster, fit.viewProjection);
  return c.max.x >= -1 && c.min.x <= 1 && c.max.y >= -1 && c.min.y <= 1 && c.min.z <= 1 && c.max.z >= -1;
}

}  // namespace game
