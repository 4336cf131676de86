#include "platform/anim/sword_recipe.h"

#include "platform/anim/detail/mesh_builder.h"
#include <algorithm>

namespace game {

using detail::AddBox;
using detail::AddPrism;
using detail::Skin;

Mesh BuildSwordMesh(const SwordShape& shape, std::string name) {
  // Sizes from content are kept within bounds so that a typo cannot make a needle or a wall.
  SwordShape s = shape;
  s.bladeLength = std::clamp(s.bladeLength, 0.2f, 3.0f);
  s.bladeWidth = std::clamp(s.bladeWidth, 0.01f, 0.5f);
  s.bladeThickness = std::clamp(s.bladeThickness, 0.005f, 0.2f);
  s.curve = std::clamp(s.curve, -0.5f, 0.5f);
  s.guardWidth = std::clamp(s.guardWidth, 0.0f, 1.0f);
  s.gripLength = std::clamp(s.gripLength, 0.05f, 1.0f);
  s.pommel = std::clamp(s.pommel, 0.0f, 0.2f);
  Mesh m;
  m.name = std::move(name);
  const Skin none{};  // a static mesh: no bones, all weights 0
  const float halfGrip = s.gripLength * 0.5f;
  const float grip = 0.018f;
  AddPrism(m, {0, -halfGrip, 0}, {grip, grip}, {0, halfGrip, 0}, {grip, grip}, s.gripColor, none, none);
  if (s.pommel > 0)
    AddBox(m, Vec3(-s.pommel, -halfGrip - 1.6f * s.pommel, -s.pommel), Vec3(s.pommel, -halfGrip, s.pommel),
           s.guardColor, none);
  const float guardTop = halfGrip + 0.035f;
  if (s.guardWidth > 0)
    AddBox(m, Vec3(-s.guardWidth * 0.5f, halfGrip, -0.03f), Vec3(s.guardWidth * 0.5f, guardTop, 0.03f), s.guardColor,
           none);

  // The blade in segments, so that a curve bends it and the tip shapes it.
  constexpr int kSegments = 5;
  auto halfWidthAt = [&](float u) {
    const float w = s.bladeWidth * 0.5f;
    if (s.tip == SwordTip::Flat) return w;
    if (s.tip == SwordTip::Spear) return u < 0.6f ? w * (0.6f + u) : w * 1.2f * (1 - u) / 0.4f + 0.002f;
    return u < 0.8f ? w : w * (1 - u) / 0.2f + 0.002f;
  };
  auto centreAt = [&](float u) { return Vec3(s.curve * u * u, guardTop + u * s.bladeLength, 0); };
  for (int i = 0; i < kSegments; ++i) {
    const float u0 = static_cast<float>(i) / kSegments, u1 = static_cast<float>(i + 1) / kSegments;
    const float t0 = s.bladeThickness * 0.5f, t1 = i == kSegments - 1 && s.tip != SwordTip::Flat ? 0.003f : t0;
    AddPrism(m, centreAt(u0), {halfWidthAt(u0), t0}, centreAt(u1), {halfWidthAt(u1), t1}, s.bladeColor, none, none);
  }
  m.Changed();
  return m;
}

}  // namespace game
