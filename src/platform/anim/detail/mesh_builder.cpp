/*
 * Builds flat-shaded solids as triangles appended to a mesh. A box becomes a prism with equal
 * ends, a prism becomes six quads, and the quad step writes the vertices and indices. Faces share
 * no vertices, so each adds 4 vertices and 6 indices, and a box adds 24 and 36. Callers pass a
 * rough outward direction and need not care about corner order.
 */
#include "platform/anim/detail/mesh_builder.h"

namespace game::detail {

void AddQuad(Mesh& mesh, const std::array<Vec3, 4>& p, const std::array<Skin, 4>& skin, Rgba color, Vec3 outward) {
  // Seen from outside, a-b-c counter-clockwise in a left-handed world has normal (c-a)×(b-a).
  Vec3 n = glm::cross(p[2] - p[0], p[1] - p[0]);
  // Swapping corners 1 and 3 reverses the winding but keeps the 0-2 diagonal, so the index pattern
  // below fits both orders.
  std::array<int, 4> order{0, 1, 2, 3};
  if (glm::dot(n, outward) < 0) {
    order = {0, 3, 2, 1};
    n = -n;
  }
  n = math::Normalized(n);
  // Read before the vertices are pushed: the indices must count from the pieces already in the
  // mesh.
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  static constexpr Vec2 kUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    const auto i = static_cast<std::size_t>(order[static_cast<std::size_t>(k)]);
    MeshVertex v;
    v.position = p[i];
    v.normal = n;
    v.uv = kUv[k];
    v.color = color;
    v.bones = skin[i].bones;
    v.weights = skin[i].weights;
    mesh.vertices.push_back(v);
  }
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
}

void AddPrism(Mesh& mesh, Vec3 bottom, Vec2 bh, Vec3 top, Vec2 th, Rgba color, Skin bottomSkin, Skin topSkin) {
  const Vec3 centre = (bottom + top) * 0.5f;
  // Corners around each rectangle: (-x,-z), (+x,-z), (+x,+z), (-x,+z).
  const std::array<Vec3, 4> b{bottom + Vec3(-bh.x, 0, -bh.y), bottom + Vec3(bh.x, 0, -bh.y),
                              bottom + Vec3(bh.x, 0, bh.y), bottom + Vec3(-bh.x, 0, bh.y)};
  const std::array<Vec3, 4> t{top + Vec3(-th.x, 0, -th.y), top + Vec3(th.x, 0, -th.y), top + Vec3(th.x, 0, th.y),
                              top + Vec3(-th.x, 0, th.y)};
  const Skin bs = bottomSkin, ts = topSkin;
  // Both rings run the same way round and give an upward normal, so the bottom gets reversed and
  // the top does not. The small offset keeps a direction even for a prism of zero height.
  AddQuad(mesh, b, {bs, bs, bs, bs}, color, bottom - centre + Vec3(0, -1e-3f, 0));
  AddQuad(mesh, t, {ts, ts, ts, ts}, color, top - centre + Vec3(0, 1e-3f, 0));
  for (int s = 0; s < 4; ++s) {
    const auto i = static_cast<std::size_t>(s), j = static_cast<std::size_t>((s + 1) % 4);
    const Vec3 mid = (b[i] + b[j] + t[i] + t[j]) * 0.25f;
    Vec3 out = mid - centre;
    out.y = 0;
    AddQuad(mesh, {b[i], b[j], t[j], t[i]}, {bs, bs, ts, ts}, color, out);
  }
}

void AddBox(Mesh& mesh, Vec3 min, Vec3 max, Rgba color, Skin skin) {
  const Vec3 c = (min + max) * 0.5f, h = (max - min) * 0.5f;
  AddPrism(mesh, Vec3(c.x, min.y, c.z), Vec2(h.x, h.z), Vec3(c.x, max.y, c.z), Vec2(h.x, h.z), color, skin, skin);
}

}  // namespace game::detail
