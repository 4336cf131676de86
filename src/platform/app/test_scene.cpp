/*
 * Builds a fixed scene from code alone, so it needs no content files. Box and lathe helpers turn
 * sizes and profiles into indexed triangles, and the finished meshes and materials are moved into
 * one static store that hands out lasting pointers. The scene builder then creates game objects
 * whose components refer to those stored assets. A mesh therefore has to be stored before an
 * object can use it.
 */
#include "platform/app/test_scene.h"

#include <cmath>
#include <deque>
#include <glm/gtc/constants.hpp>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {
namespace {

// Small mesh builders for this scene only; the content's mesh recipes serve the game.
void AddQuad(Mesh& m, Vec3 c, Vec3 u, Vec3 v, Vec3 n) {
  // Indices are relative to the vertices already in the mesh, so quads can be appended one after
  // another: the second quad of a box starts at 4 and adds 4, 5, 6, 4, 6, 7.
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  // `u` and `v` are half extents, so the quad measures 2u by 2v around its centre `c`. The corners
  // run around the edge, which is what lets 0-1-2 and 0-2-3 share a diagonal.
  const Vec3 corners[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
  const Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    MeshVertex vert;
    vert.position = corners[i];
    vert.normal = n;
    vert.uv = uvs[i];
    m.vertices.push_back(vert);
  }
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

// A box of `size` centred on the origin; triangles counter-clockwise seen from outside.
Mesh MakeBox(Vec3 size) {
  Mesh m;
  m.name = "TestBox";
  const Vec3 h = size * 0.5f;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    // `u` must lie in the face, at right angles to `n`. The formula for the side faces would give
    // a zero vector for the top and bottom, where n.x and n.z are both 0, so those take the x axis
    // instead.
    const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(-n.z, 0, n.x);
    // cross(u, v) = -n: counter-clockwise from outside in a left-handed world.
    const Vec3 v = glm::cross(u, n);
    // The dot products pick the half size along each face axis. For the +x face of an 8 x 0.2 x 16
    // box, h is (4, 0.1, 8): the centre is at x = 4, u has length 8 along z and v has length 0.1
    // along y.
    AddQuad(m, n * h, u * std::abs(glm::dot(u, h)), v * std::abs(glm::dot(v, h)), n);
  }
  m.Changed();
  return m;
}

// A surface of revolution about +y from a profile of (radius, y) points with outward normals.
Mesh MakeLathe(const std::vector<Vec2>& profile, const std::vector<Vec2>& normals, int segments) {
  // Each profile row becomes a ring of segments + 1 vertices. The last one repeats the position of
  // the first but has texture u = 1 instead of 0, so the texture does not run backwards across the
  // seam. The profile needs at least two rows, since v divides by rows - 1, and one normal for
  // each point.
  Mesh m;
  const int rows = static_cast<int>(profile.size());
  for (int i = 0; i < rows; ++i)
    for (int s = 0; s <= segments; ++s) {
      const float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
      MeshVertex v;
      v.position = Vec3(std::cos(a) * profile[i].x, profile[i].y, std::sin(a) * profile[i].x);
      v.normal = glm::normalize(Vec3(std::cos(a) * normals[i].x, normals[i].y, std::sin(a) * normals[i].x));
      v.uv = Vec2(static_cast<float>(s) / static_cast<float>(segments), static_cast<float>(i) / static_cast<float>(rows - 1));
      m.vertices.push_back(v);
    }
  // Vertices lie row after row, so adding the stride moves one row up. With 20 segments the stride
  // is 21, and the first cell uses a = 0, b = 1, c = 21, d = 22.
  const auto stride = static_cast<std::uint32_t>(segments + 1);
  for (std::uint32_t i = 0; i + 1 < static_cast<std::uint32_t>(rows); ++i)
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
      const std::uint32_t a = i * stride + s, b = a + 1, c = a + stride, d = c + 1;
      // Profile rows run bottom to top and angles turn from +x to +z: (a, b, c) is
      // counter-clockwise seen from outside in the left-handed world.
      for (std::uint32_t k : {a, b, c, b, d, c}) m.indices.push_back(k);
    }
  m.Changed();
  return m;
}

// `height` includes both caps. The figure's radius 0.35 and height 1.8 give half = 0.55, so the
// poles lie at y = -0.9 and 0.9. A height below twice the radius clamps half to 0 and leaves a
// sphere, taller than asked for.
Mesh MakeCapsule(float radius, float height, int segments = 20, int capRows = 6) {
  std::vector<Vec2> profile, normals;
  const float half = std::max(height * 0.5f - radius, 0.0f);
  for (int i = 0; i <= capRows; ++i) {  // bottom cap, from the pole up
    const float a = -glm::half_pi<float>() + glm::half_pi<float>() * static_cast<float>(i) / static_cast<float>(capRows);
    normals.push_back({std::cos(a), std::sin(a)});
    profile.push_back({std::cos(a) * radius, std::sin(a) * radius - half});
  }
  // The equator is added a second time, shifted up. The lathe joins the two equator rows into the
  // straight side, whose normals are horizontal at both ends, so the shading passes smoothly into
  // the caps.
  for (int i = 0; i <= capRows; ++i) {  // top cap, from the equator to the pole
    const float a = glm::half_pi<float>() * static_cast<float>(i) / static_cast<float>(capRows);
    normals.push_back({std::cos(a), std::sin(a)});
    profile.push_back({std::cos(a) * radius, std::sin(a) * radius + half});
  }
  Mesh m = MakeLathe(profile, normals, segments);
  m.name = "TestCapsule";
  return m;
}

// Deques, because growing one at the end leaves its existing elements in place: pointers returned
// by Add stay valid while more assets are added. A vector could move them and break every mesh and
// material already handed out.
struct SceneAssets {
  std::deque<Mesh> meshes;
  std::deque<Material> materials;
  Mesh* Add(Mesh m) { return &meshes.emplace_back(std::move(m)); }
  Material* Add(Material m) { return &materials.emplace_back(std::move(m)); }
};

SceneAssets& Assets() {
  static SceneAssets assets;
  return assets;
}

// The rim colour defaults to alpha 0; of the scene's materials only the figure passes a rim of its
// own.
Material Lit(const char* name, Rgba color, Rgba rim = {1, 1, 1, 0}) {
  Material m;
  m.name = name;
  m.color = color;
  m.rimColor = rim;
  return m;
}

// The mesh and material must already be in the static store, because the components keep handles
// made from these bare pointers. The rotation is in degrees.
GameObject& AddMesh(World& world, const char* name, Mesh* mesh, Material* material, Vec3 position,
                    Vec3 euler = Vec3(0)) {
  GameObject& o = world.CreateGameObject(name);
  o.transform().SetPosition(position);
  o.transform().SetEulerAngles(euler);
  o.AddComponent<MeshFilter>().sharedMesh = AssetRef<Mesh>(mesh, mesh->name);
  o.AddComponent<MeshRenderer>().sharedMaterial = AssetRef<Material>(material, material->name);
  return o;
}

}  // namespace

void BuildTestScene(World& world) {
  SceneAssets& a = Assets();
  Material* floor = a.Add(Lit("Floor", {0.82f, 0.80f, 0.74f, 1}));
  Material* wall = a.Add(Lit("Wall", {0.45f, 0.52f, 0.66f, 1}));
  Material* crate = a.Add(Lit("Crate", {0.93f, 0.55f, 0.22f, 1}));
  Material* figure = a.Add(Lit("Figure", {0.25f, 0.75f, 0.45f, 1}, {1, 1, 1, 0.6f}));
  Material* glass = a.Add(Lit("Glass", {0.4f, 0.8f, 1.0f, 0.45f}));
  glass->blend = BlendMode::Alpha;
  glass->castShadows = false;

  // The sizes fit the positions used below. The floor is 0.2 thick and centred at y = -0.1, so its
  // top is y = 0; walls 1.2 high centred at 0.6 stand on it. The side walls' inner faces are at x
  // = -4 and 4, the floor's edges, and the back wall's 8.8 width reaches their outer faces. Change
  // one and the others must follow.
  Mesh* floorMesh = a.Add(MakeBox({8, 0.2f, 16}));
  Mesh* sideWall = a.Add(MakeBox({0.4f, 1.2f, 16}));
  Mesh* backWall = a.Add(MakeBox({8.8f, 1.2f, 0.4f}));
  Mesh* box = a.Add(MakeBox({1, 1, 1}));
  Mesh* capsule = a.Add(MakeCapsule(0.35f, 1.8f));

  GameObject& cam = world.CreateGameObject("Main Camera");
  cam.SetTag("MainCamera");
  cam.transform().SetPosition({0, 13, -7.0f});
  cam.transform().SetEulerAngles({60, 0, 0});
  Camera& camera = cam.AddComponent<Camera>();
  camera.fieldOfView = 50;
  camera.backgroundColor = {0.16f, 0.20f, 0.28f, 1};

  GameObject& sun = world.CreateGameObject("Sun");
  sun.transform().SetEulerAngles({50, -35, 0});
  sun.AddComponent<Light>();

  AddMesh(world, "Floor", floorMesh, floor, {0, -0.1f, 2});
  AddMesh(world, "Wall Left", sideWall, wall, {-4.2f, 0.6f, 2});
  AddMesh(world, "Wall Right", sideWall, wall, {4.2f, 0.6f, 2});
  AddMesh(world, "Wall Back", backWall, wall, {0, 0.6f, 10.2f});
  AddMesh(world, "Box 1", box, crate, {-2.5f, 0.5f, 3}, {0, 20, 0});
  AddMesh(world, "Box 2", box, crate, {2.4f, 0.5f, 5.5f}, {0, -35, 0});
  AddMesh(world, "Box 3", box, crate, {1.5f, 0.5f, -1.5f});
  AddMesh(world, "Glass Block", box, glass, {-1.5f, 0.5f, 6.5f}, {0, 45, 0});
  // The capsule is centred on its origin, so half its height of 1.8 puts its lowest point on the
  // floor.
  AddMesh(world, "Figure", capsule, figure, {0, 0.9f, 0});

  GameObject& line = world.CreateGameObject("Aim Line");
  LineRenderer& lr = line.AddComponent<LineRenderer>();
  lr.positions = {{0, 0.5f, 0}, {1.2f, 0.5f, 2.0f}, {1.8f, 0.5f, 4.0f}};
  lr.SetWidth(0.15f);
  lr.SetColors({1, 0.9f, 0.2f, 1}, {1, 0.25f, 0.2f, 1});
}

}  // namespace game
