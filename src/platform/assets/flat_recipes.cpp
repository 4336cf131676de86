#include "platform/assets/flat_recipes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/assets/mesh_recipes.h"

namespace game {
namespace {

constexpr float kPi = 3.14159265358979f;
const Vec3 kUpNormal{0, 1, 0};

struct FlatRingParams {
  float inner = 0.3f, outer = 0.45f;  // world units
  int segments = 48;                  // around the whole circle
  int dashes = 0;                     // 0: one whole ring
  float dashFill = 0.55f;             // share of each dash's period that is drawn
  Rgba color{1, 1, 1, 1};
  void Fields(FieldVisitor& v) {
    v("inner", inner);
    v("outer", outer);
    v("segments", segments);
    v("dashes", dashes);
    v("dashFill", dashFill);
    v("color", color);
  }
};

struct FlatCrossParams {
  float length = 0.9f, width = 0.16f;  // of each bar, world units
  Rgba color{1, 1, 1, 1};
  void Fields(FieldVisitor& v) {
    v("length", length);
    v("width", width);
    v("color", color);
  }
};

std::uint32_t Vertex(Mesh& mesh, float x, float z, Rgba color) {
  MeshVertex v;
  v.position = {x, 0, z};
  v.normal = kUpNormal;
  v.uv = {x, z};
  v.color = color;
  mesh.vertices.push_back(v);
  return static_cast<std::uint32_t>(mesh.vertices.size() - 1);
}

// An up-facing quad: the mesh's winding (counter-clockwise seen from above in the left-handed
// world) makes the geometric cross product point down.
void Quad(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  for (auto [p, q, r] : {std::array{a, b, c}, std::array{a, c, d}}) {
    const Vec3 cross = glm::cross(mesh.vertices[q].position - mesh.vertices[p].position,
                                  mesh.vertices[r].position - mesh.vertices[p].position);
    if (cross.y > 0) std::swap(q, r);
    mesh.indices.insert(mesh.indices.end(), {p, q, r});
  }
}

void Arc(Mesh& mesh, const FlatRingParams& p, float from, float to, int steps) {
  for (int i = 0; i < steps; ++i) {
    const float a0 = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
    const float a1 = from + (to - from) * static_cast<float>(i + 1) / static_cast<float>(steps);
    const std::uint32_t i0 = Vertex(mesh, p.inner * std::cos(a0), p.inner * std::sin(a0), p.color);
    const std::uint32_t o0 = Vertex(mesh, p.outer * std::cos(a0), p.outer * std::sin(a0), p.color);
    const std::uint32_t o1 = Vertex(mesh, p.outer * std::cos(a1), p.outer * std::sin(a1), p.color);
    const std::uint32_t i1 = Vertex(mesh, p.inner * std::cos(a1), p.inner * std::sin(a1), p.color);
    Quad(mesh, i0, o0, o1, i1);
  }
}

void BuildFlatRing(FlatRingParams p, Mesh& mesh) {
  // Content values are clamped, so that a typo cannot ask for a million triangles or a ring
  // turned inside out.
  p.segments = std::clamp(p.segments, 3, 512);
  p.outer = std::max(p.outer, 0.0f);
  p.inner = std::clamp(p.inner, 0.0f, p.outer);
  p.dashFill = std::clamp(p.dashFill, 0.05f, 1.0f);
  p.dashes = std::clamp(p.dashes, 0, p.segments);
  if (p.dashes == 0) {
    Arc(mesh, p, 0, 2 * kPi, p.segments);
  } else {
    const float period = 2 * kPi / static_cast<float>(p.dashes);
    const int steps = std::max(1, p.segments / p.dashes);
    // Dashes centred on the axes, so that one sits straight ahead of the camera.
    for (int d = 0; d < p.dashes; ++d) {
      const float centre = period * static_cast<float>(d);
      Arc(mesh, p, centre - period * p.dashFill * 0.5f, centre + period * p.dashFill * 0.5f, steps);
    }
  }
  mesh.Changed();
}

void BuildFlatCross(const FlatCrossParams& p, Mesh& mesh) {
  const float h = std::max(p.length, 0.0f) * 0.5f, w = std::max(p.width, 0.0f) * 0.5f;
  const float c = std::sqrt(0.5f);  // the bars lie on the diagonals
  for (const float turn : {1.0f, -1.0f}) {
    auto at = [&](float along, float across) {
      return Vertex(mesh, c * (along - turn * across), c * (turn * along + across), p.color);
    };
    Quad(mesh, at(-h, -w), at(h, -w), at(h, w), at(-h, w));
  }
  mesh.Changed();
}

}  // namespace

void RegisterFlatRecipes() {
  MeshRecipes::Register<FlatRingParams>("flat_ring", [](const FlatRingParams& p, Mesh& m) { BuildFlatRing(p, m); });
  MeshRecipes::Register<FlatCrossParams>("flat_cross", [](const FlatCrossParams& p, Mesh& m) { BuildFlatCross(p, m); });
}

}  // namespace game
