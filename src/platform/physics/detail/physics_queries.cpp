// PhysicsEngine, queries: ray casts, sphere casts and sphere overlaps, which take candidates from the
// layer trees nearest first and the answer from the exact shapes.

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/detail/bullet_world.h"
#include "platform/physics/detail/physics_engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"

namespace game::detail {

// ---------------------------------------------------------------- queries

namespace {

// Hands each leaf a tree search meets to `test`, as a collider slot.
template <class F>
struct LeafVisitor final : btDbvt::ICollide {
  F& test;
  explicit LeafVisitor(F& f) : test(f) {}
  void Process(const btDbvtNode* leaf) override { test(leaf->dataAsInt); }
};

bool FiniteVec(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Calls `test` with the colliders on the queried layers whose bounds, grown by `grow`, the ray
// from `origin` along the unit `dir` enters within `limit`, nearest subtrees first. `test` may
// lower `limit` (to its best hit so far plus slack): subtrees entered beyond it are skipped.
template <class F>
void PhysicsEngine::ClosestAlong(LayerSet layers, Vec3 origin, Vec3 dir, float grow, float& limit, F&& test) {
  Vec3 inverse;
  for (int i = 0; i < 3; ++i) inverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
  // Distance along the ray at which it enters a node's grown bounds; infinity for a miss.
  auto entry = [&](const btDbvtNode* n) {
    const Vec3 lo = (FromBt(n->volume.Mins()) - Vec3(grow) - origin) * inverse;
    const Vec3 hi = (FromBt(n->volume.Maxs()) + Vec3(grow) - origin) * inverse;
    const Vec3 near = glm::min(lo, hi), far = glm::max(lo, hi);
    const float enter = std::max(std::max(near.x, near.y), std::max(near.z, 0.0f));
    const float leave = std::min(std::min(far.x, far.y), far.z);
    return enter <= leave ? enter : std::numeric_limits<float>::infinity();
  };
  for (std::uint32_t bits = layers.bits() & _filledLayers; bits; bits &= bits - 1) {
    const btDbvtNode* root = _bt->layerTrees[std::countr_zero(bits)].m_root;
    if (entry(root) > limit) continue;
    _nodeStack.clear();
    _nodeStack.push_back(root);
    while (!_nodeStack.empty()) {
      const btDbvtNode* n = _nodeStack.back();
      _nodeStack.pop_back();
      if (n->isleaf()) {
        test(n->dataAsInt);
        continue;
      }
      // Only children entered within the limit go on the stack, the nearer one on top; a node
      // whose entry the limit has passed since it was pushed is a few wasted tests at most.
      const float t0 = entry(n->childs[0]), t1 = entry(n->childs[1]);
      const bool firstNear = t0 <= t1;
      const btDbvtNode* nearChild = n->childs[firstNear ? 0 : 1];
      const btDbvtNode* farChild = n->childs[firstNear ? 1 : 0];
      const float tNear = std::min(t0, t1), tFar = std::max(t0, t1);
      if (tFar <= limit) _nodeStack.push_back(farChild);
      if (tNear <= limit) _nodeStack.push_back(nearChild);
    }
  }
}

// Calls `test` with every collider on the queried layers whose bounds meet the box.
template <class F>
void PhysicsEngine::ForEachInBox(LayerSet layers, Vec3 min, Vec3 max, F&& test) {
  const btDbvtVolume volume = btDbvtVolume::FromMM(ToBt(min), ToBt(max));
  LeafVisitor<F> visitor(test);
  for (std::uint32_t bits = layers.bits() & _filledLayers; bits; bits &= bits - 1) {
    const btDbvt& tree = _bt->layerTrees[std::countr_zero(bits)];
    tree.collideTVNoStackAlloc(tree.m_root, volume, _bt->stack, visitor);
  }
}

std::optional<RaycastHit> PhysicsEngine::Raycast(Vec3 origin, Vec3 dir, float maxDistance, LayerSet layers) {
  const float len = glm::length(dir);
  if (!FiniteVec(origin) || !(len > 1e-12f) || !std::isfinite(len) || !(maxDistance >= 0)) return std::nullopt;
  dir /= len;
  int best = -1;
  ShapeHit bestHit{0, Vec3(0)};
  float limit = std::min(maxDistance, kFarDistance) + kBroadphaseSlack;
  auto test = [&](int ci) {
    const ColliderEntry& e = _colliders[static_cast<std::size_t>(ci)];
    ShapeHit h;
    if (!RayShape(e.shape, origin, dir, maxDistance, h)) return;
    if (best < 0 || h.distance < bestHit.distance ||
        (h.distance == bestHit.distance && e.order < _colliders[static_cast<std::size_t>(best)].order)) {
      best = ci;
      bestHit = h;
      limit = std::min(limit, h.distance + kBroadphaseSlack);
    }
  };
  ClosestAlong(layers, origin, dir, 0, limit, test);
  if (best < 0) return std::nullopt;
  return RaycastHit{origin + dir * bestHit.distance, bestHit.normal, bestHit.distance,
                    Ref<Collider>(_colliders[static_cast<std::size_t>(best)].collider)};
}

std::optional<RaycastHit> PhysicsEngine::SphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance,
                                                    LayerSet layers) {
  const float len = glm::length(dir);
  if (!FiniteVec(origin) || !std::isfinite(len) || !(radius >= 0) || !(maxDistance >= 0)) return std::nullopt;
  const bool still = !(len > 1e-12f);
  dir = still ? Vec3(0) : dir / len;
  const float reach = still ? 0.0f : std::min(maxDistance, kFarDistance);
  int best = -1;
  ShapeHit bestHit{0, Vec3(0)};
  Vec3 bestPoint(0);
  float limit = reach + kBroadphaseSlack;
  auto test = [&](int ci) {
    const ColliderEntry& e = _colliders[static_cast<std::size_t>(ci)];
    ShapeHit h;
    Vec3 point;
    if (!SweepSphereShape(e.shape, origin, radius, dir, maxDistance, h, point)) return;
    if (best < 0 || h.distance < bestHit.distance ||
        (h.distance == bestHit.distance && e.order < _colliders[static_cast<std::size_t>(best)].order)) {
      best = ci;
      bestHit = h;
      bestPoint = point;
      limit = std::min(limit, h.distance + kBroadphaseSlack);
    }
  };
  const float slack = radius + kBroadphaseSlack;
  if (still)
    ForEachInBox(layers, origin - Vec3(slack), origin + Vec3(slack), test);
  else
    ClosestAlong(layers, origin, dir, slack, limit, test);
  if (best < 0) return std::nullopt;
  return RaycastHit{bestPoint, bestHit.normal, bestHit.distance,
                    Ref<Collider>(_colliders[static_cast<std::size_t>(best)].collider)};
}

void PhysicsEngine::OverlapSphere(Vec3 center, float radius, LayerSet layers, std::vector<Ref<Collider>>& out) {
  out.clear();
  if (!FiniteVec(center) || !(radius >= 0) || !std::isfinite(radius)) return;
  _overlapScratch.clear();
  auto test = [&](int ci) {
    const ColliderEntry& e = _colliders[static_cast<std::size_t>(ci)];
    if (SphereOverlaps(e.shape, center, radius)) _overlapScratch.emplace_back(e.order, e.collider);
  };
  const float slack = radius + kBroadphaseSlack;
  ForEachInBox(layers, center - Vec3(slack), center + Vec3(slack), test);
  std::sort(_overlapScratch.begin(), _overlapScratch.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  for (const auto& [order, c] : _overlapScratch) out.push_back(Ref<Collider>(c));
}

}  // namespace game::detail
