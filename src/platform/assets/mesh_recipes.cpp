/*
 * Keeps the table of named mesh recipes and builds the host's own solid shapes. A lookup goes
 * through Registry, which adds the built-in recipes before handing out the table; a recipe then
 * reads its parameter struct and calls a mesh_build function. Those functions append vertices
 * first and triangles after, because AddTriangle reads the vertex normals to choose the winding.
 * They add to whatever the mesh already holds, and each ends with mesh.Changed() once its last
 * index is in.
 */
#include "platform/assets/mesh_recipes.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/assets/flat_recipes.h"

namespace game {
namespace {

constexpr float kPi = 3.14159265358979f;

// Returns the new vertex's index within the whole mesh, so shapes can be appended to a mesh that
// already has some.
std::uint32_t AddVertex(Mesh& mesh, Vec3 position, Vec3 normal, Vec2 uv, Rgba color) {
  MeshVertex v;
  v.position = position;
  v.normal = normal;
  v.uv = uv;
  v.color = color;
  mesh.vertices.push_back(v);
  return static_cast<std::uint32_t>(mesh.vertices.size() - 1);
}

// Adds a triangle wound counter-clockwise seen from outside in the left-handed world, which makes
// its geometric cross product point inwards: the order is chosen from the vertex normals, so the
// recipes below need not track it. Degenerate triangles (at poles and apexes) are left out.
void AddTriangle(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const MeshVertex& va = mesh.vertices[a];
  const MeshVertex& vb = mesh.vertices[b];
  const MeshVertex& vc = mesh.vertices[c];
  const Vec3 cross = glm::cross(vb.position - va.position, vc.position - va.position);
  // The cross product is twice the area, so this drops triangles whose doubled area is below 1e-7:
  // legs of 0.0003 at a right angle give 9e-8 and are left out.
  if (glm::dot(cross, cross) < 1e-14f) return;
  const Vec3 outward = va.normal + vb.normal + vc.normal;
  // On a box's +X face, edges (0, 1, 0) and (0, 1, 1) cross to (1, 0, 0), along the normal, so b
  // and c trade places.
  if (glm::dot(cross, outward) > 0) std::swap(b, c);
  mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// The corners must follow the outline, as the split runs from a to c. Each half is checked by
// itself, so where two corners meet at a pole one half vanishes and the other stays.
void AddQuad(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  AddTriangle(mesh, a, b, c);
  AddTriangle(mesh, a, c, d);
}

// Rings of a sphere split at the equator and moved apart by ±halfGap along Y (0 for a sphere).
void RoundBody(Mesh& mesh, float radius, float halfGap, int segments, int rings, Rgba color) {
  segments = std::max(segments, 3);
  // Also lifts a capsule's single ring to 2 for each cap.
  rings = std::max(rings, 2);
  std::vector<std::pair<float, float>> latitudes;  // polar angle, y offset
  if (halfGap <= 0) {
    for (int i = 0; i <= rings; ++i)
      latitudes.emplace_back(kPi * static_cast<float>(i) / static_cast<float>(rings), 0.0f);
  } else {
    // Both halves include the equator, once at +halfGap and once at -halfGap, and the band of
    // quads between those two rows is the straight side. With 4 rings that makes 10 rows, where a
    // sphere of 8 rings has 9.
    for (int i = 0; i <= rings; ++i)
      latitudes.emplace_back(0.5f * kPi * static_cast<float>(i) / static_cast<float>(rings), halfGap);
    for (int i = 0; i <= rings; ++i)
      latitudes.emplace_back(0.5f * kPi * (1.0f + static_cast<float>(i) / static_cast<float>(rings)), -halfGap);
  }
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  // The first column is repeated at the end, so u can reach 1 at the seam instead of falling back
  // to 0: 16 segments take 17 columns.
  const auto columns = static_cast<std::uint32_t>(segments + 1);
  for (std::size_t r = 0; r < latitudes.size(); ++r) {
    const auto [theta, offset] = latitudes[r];
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      const Vec2 uv(static_cast<float>(s) / static_cast<float>(segments),
                    1.0f - static_cast<float>(r) / static_cast<float>(latitudes.size() - 1));
      AddVertex(mesh, n * radius + Vec3(0, offset, 0), n, uv, color);
    }
  }
  for (std::uint32_t r = 0; r + 1 < latitudes.size(); ++r)
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
      // With 17 columns and base 0, row 1 and segment 2 give i = 19 and the quad 19, 20, 37, 36.
      const std::uint32_t i = base + r * columns + s;
      AddQuad(mesh, i, i + 1, i + columns + 1, i + columns);
    }
}

struct BoxParams {
  Vec3 size{1, 1, 1};
  Vec3 center{0, 0, 0};
  Rgba color{1, 1, 1, 1};
  void Fields(FieldVisitor& v) {
    v("size", size);
    v("center", center);
    v("color", color);
  }
};
struct SphereParams {
  float radius = 0.5f;
  // Rings are counted from pole to pole here, but for each cap in CapsuleParams.
  int segments = 16, rings = 8;
  Rgba color{1, 1, 1, 1};
  void Fields(FieldVisitor& v) {
    v("radius", radius);
    v("segments", segments);
    v("rings", rings);
    v("color", color);
  }
};
struct CapsuleParams {
  float radius = 0.5f, height = 2.0f;
  int segments = 16, rings = 4;
  Rgba color{1, 1, 1, 1};
  void Fields(FieldVisitor& v) {
    v("radius", radius);
    v("height", height);
    v("segments", segments);
    v("rings", rings);
    v("color", color);
  }
};
struct CylinderParams {
  float radius = 0.5f, height = 1.0f;
  int segments = 16;
  bool sides = true;  // false: the two end faces only (a far coin's stand-in)
  Rgba color{1, 1, 1, 1};
  void Fields(FieldVisitor& v) {
    v("radius", radius);
    v("height", height);
    v("segments", segments);
    v("sides", sides);
    v("color", color);
  }
};

// Segment counts from content are clamped so a typo cannot ask for a billion triangles.
int Segments(int n, int lo) { return std::clamp(n, lo, 256); }

// Declared ahead because Registry calls it, and its registrations call Registry in turn.
void EnsureBuiltIns();

// The table is constructed before EnsureBuiltIns runs, so the nested calls find it ready. As the
// built-ins always go in first, a module that registers "box" replaces the host's recipe and not
// the other way round. The std::less<> comparison lets Find search by string_view without making a
// string.
std::map<std::string, MeshRecipes::Recipe, std::less<>>& Registry() {
  static std::map<std::string, MeshRecipes::Recipe, std::less<>> recipes;
  EnsureBuiltIns();
  return recipes;
}

// The host's recipes join on first use of the registry (the flag is set first, so the
// registrations below re-enter without recursing).
void EnsureBuiltIns() {
  static bool done = false;
  if (done) return;
  done = true;
  MeshRecipes::Register<BoxParams>("box",
                                   [](const BoxParams& p, Mesh& m) { mesh_build::Box(m, p.size, p.center, p.color); });
  MeshRecipes::Register<SphereParams>("sphere", [](const SphereParams& p, Mesh& m) {
    mesh_build::Sphere(m, p.radius, Segments(p.segments, 3), Segments(p.rings, 2), p.color);
  });
  MeshRecipes::Register<CapsuleParams>("capsule", [](const CapsuleParams& p, Mesh& m) {
    mesh_build::Capsule(m, p.radius, p.height, Segments(p.segments, 3), Segments(p.rings, 1), p.color);
  });
  MeshRecipes::Register<CylinderParams>("cylinder", [](const CylinderParams& p, Mesh& m) {
    mesh_build::Cylinder(m, p.radius, p.radius, p.height, Segments(p.segments, 3), p.color, p.sides);
  });
  // A top radius of 0 leaves out the top face, so a cone without sides is just its base disc.
  MeshRecipes::Register<CylinderParams>("cone", [](const CylinderParams& p, Mesh& m) {
    mesh_build::Cylinder(m, p.radius, 0.0f, p.height, Segments(p.segments, 3), p.color, p.sides);
  });
  RegisterFlatRecipes();
}

}  // namespace

void MeshRecipes::RegisterRaw(std::string name, Recipe recipe) { Registry()[std::move(name)] = std::move(recipe); }

// The pointer stays good while other recipes are added, since map entries do not move; registering
// the same name again changes the function it points to.
const MeshRecipes::Recipe* MeshRecipes::Find(std::string_view name) {
  auto& r = Registry();
  auto it = r.find(name);
  return it == r.end() ? nullptr : &it->second;
}

std::string MeshRecipes::Names() {
  std::string out;
  for (const auto& [name, recipe] : Registry()) out += (out.empty() ? "" : ", ") + name;
  return out;
}

namespace mesh_build {

void Box(Mesh& mesh, Vec3 size, Vec3 center, Rgba color) {
  // The absolute value makes a negative size build the same box as a positive one.
  const Vec3 h = glm::abs(size) * 0.5f;
  // Each face: its normal and two edge axes.
  const Vec3 faces[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                            {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                            {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  for (const auto& f : faces) {
    // The dot product picks the half extent along an axis, and abs keeps it positive for the
    // negative normals. Size (4, 2, 0.3) gives h = (2, 1, 0.15), so the -X face lies at x = -2
    // from the center with edges of 1 and 0.15. Corners are not shared between faces, which keeps
    // each normal flat and each face's uv running from 0 to 1.
    const Vec3 n = f[0], u = f[1] * glm::dot(h, glm::abs(f[1])), v = f[2] * glm::dot(h, glm::abs(f[2]));
    const Vec3 c = center + n * glm::dot(h, glm::abs(n));
    const std::uint32_t a = AddVertex(mesh, c - u - v, n, {0, 0}, color);
    const std::uint32_t b = AddVertex(mesh, c + u - v, n, {1, 0}, color);
    const std::uint32_t d = AddVertex(mesh, c + u + v, n, {1, 1}, color);
    const std::uint32_t e = AddVertex(mesh, c - u + v, n, {0, 1}, color);
    AddQuad(mesh, a, b, d, e);
  }
  mesh.Changed();
}

void Sphere(Mesh& mesh, float radius, int segments, int rings, Rgba color) {
  RoundBody(mesh, radius, 0.0f, segments, rings, color);
  mesh.Changed();
}

void Capsule(Mesh& mesh, float radius, float height, int segments, int rings, Rgba color) {
  // Height counts the caps: radius 0.5 and height 2 give 0.5, so the cap centers sit at y = ±0.5
  // and the top at 1. When the height is no more than the diameter, nothing is left between the
  // caps and a full sphere is built, with the rings doubled because they now run from pole to
  // pole.
  const float halfGap = std::max(0.0f, height * 0.5f - radius);
  if (halfGap <= 0)
    RoundBody(mesh, radius, 0.0f, segments, rings * 2, color);
  else
    RoundBody(mesh, radius, halfGap, segments, rings, color);
  mesh.Changed();
}

void Cylinder(Mesh& mesh, float radiusBottom, float radiusTop, float height, int segments, Rgba color, bool sides) {
  segments = std::max(segments, 3);
  const float y0 = -height * 0.5f, y1 = height * 0.5f;
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  for (int s = 0; sides && s <= segments; ++s) {
    const float t = static_cast<float>(s) / static_cast<float>(segments);
    const float phi = 2.0f * kPi * t;
    const Vec3 radial(std::cos(phi), 0, std::sin(phi));
    // Tilts the normal by the slope of the side. Equal radii leave it level; a cone of radius 0.5
    // and height 1 gets (1, 0.5) before normalizing, at right angles to its slant.
    const Vec3 n = glm::normalize(radial * height + Vec3(0, radiusBottom - radiusTop, 0));
    AddVertex(mesh, radial * radiusBottom + Vec3(0, y0, 0), n, {t, 0}, color);
    AddVertex(mesh, radial * radiusTop + Vec3(0, y1, 0), n, {t, 1}, color);
  }
  for (std::uint32_t s = 0; sides && s < static_cast<std::uint32_t>(segments); ++s) {
    const std::uint32_t i = base + 2 * s;
    // Bottom and top vertices alternate, so i and i + 1 are one column and i + 2 and i + 3 the
    // next. At a cone's tip the two top points coincide and AddTriangle drops that half of the
    // quad.
    AddQuad(mesh, i, i + 2, i + 3, i + 1);
  }
  // The end faces get vertices of their own, because their normals point along Y while the side's
  // point outwards. The uv maps the disc into the unit square, with its center at (0.5, 0.5).
  auto cap = [&](float y, float radius, Vec3 n) {
    if (radius <= 0) return;
    const std::uint32_t center = AddVertex(mesh, Vec3(0, y, 0), n, {0.5f, 0.5f}, color);
    const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 radial(std::cos(phi), 0, std::sin(phi));
      AddVertex(mesh, radial * radius + Vec3(0, y, 0), n, Vec2(0.5f) + 0.5f * Vec2(radial.x, radial.z), color);
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s)
      AddTriangle(mesh, center, first + s, first + s + 1);
  };
  cap(y0, radiusBottom, {0, -1, 0});
  cap(y1, radiusTop, {0, 1, 0});
  mesh.Changed();
}

}  // namespace mesh_build
}  // namespace game
