#pragma once
// Flat-shaded low-poly pieces for the mesh recipes: boxes and tapered prisms, each face with its
// own normal, wound counter-clockwise seen from outside (left-handed world).

#include <array>
#include <cstdint>

#include "platform/render/mesh.h"

namespace game::detail {

// Bone weights of one vertex: up to four bones.
struct Skin {
  std::array<std::uint8_t, 4> bones{0, 0, 0, 0};
  std::array<float, 4> weights{0, 0, 0, 0};
  static Skin Rigid(int bone) { return {{static_cast<std::uint8_t>(bone), 0, 0, 0}, {1, 0, 0, 0}}; }
  static Skin Blend(int a, int b, float wb) {
    return {{static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), 0, 0}, {1 - wb, wb, 0, 0}};
  }
};

// A quad a-b-c-d (in order around its edge); `outward` picks the winding.
void AddQuad(Mesh& mesh, const std::array<Vec3, 4>& p, const std::array<Skin, 4>& skin, Rgba color, Vec3 outward);
// A prism between two horizontal rectangles: `bottom`/`top` centres, half sizes in x and z.
// Bottom corners take `bottomSkin`, top corners `topSkin`.
void AddPrism(Mesh& mesh, Vec3 bottom, Vec2 bottomHalf, Vec3 top, Vec2 topHalf, Rgba color, Skin bottomSkin,
              Skin topSkin);
// An axis-aligned box, all corners on `skin`.
void AddBox(Mesh& mesh, Vec3 min, Vec3 max, Rgba color, Skin skin);

}  // namespace game::detail
