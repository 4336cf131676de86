#include "platform/render/blob_shadows.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

float FootprintArea(const Bounds& b) { return (b.max.x - b.min.x) * (b.max.z - b.min.z); }

// Cells of the grid that finds the bigger casters around a point; no footprint spans more than
// two cells a side.
constexpr float kCell = BlobShadows::kMaxFootprint;
std::int64_t CellKey(int x, int z) { return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::uint32_t>(z); }
int CellOf(float v) { return static_cast<int>(std::clamp(std::floor(v / kCell), -1e9f, 1e9f)); }

bool Contains(const Bounds& outer, Vec3 p) {
  // A little slack up and down: a sword held over a head still belongs to its bearer.
  return p.x >= outer.min.x && p.x <= outer.max.x && p.z >= outer.min.z && p.z <= outer.max.z &&
         p.y >= outer.min.y - 0.5f && p.y <= outer.max.y + 0.5f;
}

// The top of the highest ground box under `p` that is not above it; `p.y` when there is none.
float GroundUnder(Vec3 p, std::span<const Bounds> grounds) {
  float best = -1e30f;
  for (const Bounds& g : grounds)
    if (p.x >= g.min.x && p.x <= g.max.x && p.z >= g.min.z && p.z <= g.max.z && g.max.y <= p.y + 0.05f)
      best = std::max(best, g.max.y);
  return best > -1e30f ? best : p.y;
}

}  // namespace

bool BlobShadows::CastsBlob(const Bounds& b) {
  return !b.empty() && b.max.x - b.min.x <= kMaxFootprint && b.max.z - b.min.z <= kMaxFootprint;
}

void BlobShadows::Build(std::span<const Bounds> casters, std::span<const Bounds> grounds, Vec3 lightDirection,
                        float strength, std::vector<BlobShadow>& out) {
  out.clear();
  _order.clear();
  for (std::uint32_t i = 0; i < casters.size(); ++i)
    if (CastsBlob(casters[i])) _order.push_back(i);
  std::stable_sort(_order.begin(), _order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return FootprintArea(casters[a]) > FootprintArea(casters[b]);
  });
  // Down the light, per unit of height (a light from straight above pushes nothing).
  const float down = std::max(-lightDirection.y, 0.3f);
  const Vec2 push = Vec2(lightDirection.x, lightDirection.z) / down;
  // Every caster in the cells its footprint touches, by rank (its place in _order).
  _cells.clear();
  for (std::uint32_t rank = 0; rank < _order.size(); ++rank) {
    const Bounds& b = casters[_order[rank]];
    for (int x = CellOf(b.min.x); x <= CellOf(b.max.x); ++x)
      for (int z = CellOf(b.min.z); z <= CellOf(b.max.z); ++z) _cells.push_back({CellKey(x, z), rank});
  }
  std::sort(_cells.begin(), _cells.end());
  _taken.assign(_order.size(), false);
  for (std::uint32_t rank = 0; rank < _order.size(); ++rank) {
    const Bounds& b = casters[_order[rank]];
    const Vec3 centre = (b.min + b.max) * 0.5f;
    // Inside a wider caster that has its own disc: that disc stands for both.
    const std::pair<std::int64_t, std::uint32_t> first{CellKey(CellOf(centre.x), CellOf(centre.z)), 0};
    bool inside = false;
    for (auto it = std::lower_bound(_cells.begin(), _cells.end(), first);
         !inside && it != _cells.end() && it->first == first.first && it->second < rank; ++it)
      inside = _taken[it->second] && Contains(casters[_order[it->second]], centre);
    if (inside) continue;
    _taken[rank] = true;
    const float ground = GroundUnder(Vec3(centre.x, b.min.y, centre.z), grounds);
    const float height = std::max(b.min.y - ground, 0.0f);
    const float fade = math::Clamp01(1 - height / kFadeHeight);
    if (fade <= 0) continue;
    BlobShadow s;
    // The disc's centre goes where the light through the caster's lower part meets the ground.
    const Vec2 shift = push * (height + 0.15f * (b.max.y - b.min.y));
    s.center = Vec3(centre.x + shift.x, ground + kLift, centre.z + shift.y);
    const float grow = 1 + 0.25f * height;
    // Wider than the caster, so that the disc shows round it when seen from above.
    s.halfSize = glm::max(Vec2(b.max.x - b.min.x, b.max.z - b.min.z) * 0.75f, Vec2(0.25f)) * grow;
    s.alpha = std::min(strength * kDarkening, 0.85f) * fade * fade;
    out.push_back(s);
  }
}

}  // namespace game
