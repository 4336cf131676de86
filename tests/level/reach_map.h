#pragma once
// ReachMap: where the player can stand in the loaded level — floor under the point and no wall
// within the marker's radius, on a grid — and which of those points a chain of teleports of at most
// `hop` from a start reaches, with the shortest chain to each (for a bot that plays the levels).

#include <algorithm>
#include <vector>

#include "combat/obstacle.h"
#include "platform/core/project_settings.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace game::test {

class ReachMap {
 public:
  static constexpr float kStep = 0.5f;           // grid spacing, world units
  static constexpr float kMarkerRadius = 0.35f;  // the marker's reach into walls
  static constexpr float kEdge = 0.2f;           // floor kept round a point, world units

  // Maps the floor of the loaded level (every collider on the "Floor" layer) from `start`.
  ReachMap(World& world, Vec3 start, float hop) : _hop(hop) {
    PhysicsWorld& physics = PhysicsWorld::Of(world);
    physics.SyncTransforms();
    Vec3 lo{-4.5f, 0, -4}, hi{4.5f, 0, 40};
    FloorBounds(world, lo, hi);
    for (float z = lo.z; z <= hi.z; z += kStep)
      for (float x = lo.x; x <= hi.x; x += kStep) {
        const auto floor = physics.Raycast({x, 5, z}, {0, -1, 0}, 10, LayerSet::Of({"Floor"}));
        if (!floor) continue;
        // A point at the very edge of a floor is one a finger misses as easily as it hits.
        bool inside = true;
        for (const Vec2 d : {Vec2(kEdge, 0), Vec2(-kEdge, 0), Vec2(0, kEdge), Vec2(0, -kEdge)})
          inside &= physics.Raycast({x + d.x, 5, z + d.y}, {0, -1, 0}, 10, LayerSet::Of({"Floor"})).has_value();
        if (!inside) continue;
        const Vec3 above = floor->point + Vec3(0, 0.3f, 0);
        if (!physics.OverlapSphere(above, kMarkerRadius, LayerSet::Of({"Wall"})).empty()) continue;
        bool hazard = false;
        for (const Ref<Collider>& c : physics.OverlapSphere(above, 0.5f))
          hazard |= c && c->gameObject().GetComponent<Obstacle>() != nullptr;
        _cells.push_back({floor->point, hazard});
      }
    Spread(start);
  }

  // Whether a reached cell lies within `within` of `at` (on the floor plane).
  bool Near(Vec3 at, float within) const {
    for (std::size_t i = 0; i < _cells.size(); ++i)
      if (_from[i] != kUnreached && Flat(_cells[i].at, at) <= within) return true;
    return false;
  }

  // The hops from the start to the reached cell nearest to lying between `nearest` and `farthest`
  // of `at` (hazard-free cells first, then fewer hops); empty when no such cell is reached.
  std::vector<Vec3> PathTo(Vec3 at, float nearest, float farthest) const {
    std::size_t best = kUnreached;
    for (std::size_t i = 0; i < _cells.size(); ++i) {
      const float d = Flat(_cells[i].at, at);
      if (_from[i] == kUnreached || d < nearest || d > farthest) continue;
      if (best == kUnreached || Better(i, best)) best = i;
    }
    std::vector<Vec3> path;
    for (std::size_t i = best; i != kUnreached; i = _from[i] == i ? kUnreached : _from[i]) path.push_back(_cells[i].at);
    std::reverse(path.begin(), path.end());
    return path;
  }

 private:
  static constexpr std::size_t kUnreached = static_cast<std::size_t>(-1);
  struct Cell {
    Vec3 at;
    bool hazard;
  };
  static float Flat(Vec3 a, Vec3 b) { return math::Distance(Vec3(a.x, 0, a.z), Vec3(b.x, 0, b.z)); }
  // The box round every floor collider of the world, on the grid; `lo` and `hi` stay when there is none.
  static void FloorBounds(World& world, Vec3& lo, Vec3& hi) {
    const auto floor = ProjectSettings::Get().LayerIndex("Floor");
    bool any = false;
    for (std::size_t r = 0; floor && r < world.rootCount(); ++r)
      for (const Collider* c : world.root(r).GetComponentsInChildren<Collider>()) {
        if (c->gameObject().layer() != *floor) continue;
        Vec3 a, b;
        c->GetBounds(a, b);
        if (a == b) continue;
        lo = any ? glm::min(lo, a) : a;
        hi = any ? glm::max(hi, b) : b;
        any = true;
      }
    if (!any) return;
    lo = glm::floor(lo / kStep) * kStep;
    hi = glm::ceil(hi / kStep) * kStep;
  }
  bool Better(std::size_t a, std::size_t b) const {
    if (_cells[a].hazard != _cells[b].hazard) return !_cells[a].hazard;
    return _hops[a] < _hops[b];
  }

  // Breadth first, so each cell's chain is a shortest one; hazards are stood on only when needed.
  void Spread(Vec3 start) {
    _from.assign(_cells.size(), kUnreached);
    _hops.assign(_cells.size(), 0);
    std::vector<std::size_t> frontier;
    for (std::size_t i = 0; i < _cells.size(); ++i)
      if (Flat(_cells[i].at, start) <= _hop) {
        _from[i] = i;
        _hops[i] = 1;
        frontier.push_back(i);
      }
    for (std::size_t head = 0; head < frontier.size(); ++head) {
      const std::size_t from = frontier[head];
      if (_cells[from].hazard) continue;  // no hop starts from spikes
      for (std::size_t i = 0; i < _cells.size(); ++i)
        if (_from[i] == kUnreached && Flat(_cells[i].at, _cells[from].at) <= _hop) {
          _from[i] = from;
          _hops[i] = _hops[from] + 1;
          frontier.push_back(i);
        }
    }
  }

  float _hop;
  std::vector<Cell> _cells;
  std::vector<std::size_t> _from;  // the cell hopped from; itself for a first hop
  std::vector<int> _hops;
};

}  // namespace game::test
