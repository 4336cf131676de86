/*
 * Samples the level's floor on a regular grid with physics queries, keeps the points where the
 * marker fits, then searches them breadth first from the start. The constructor does all the work;
 * Near and PathTo only read its result. Cells, the cell each was hopped from and the hop counts
 * share one index, and the grid turns coordinates into that index. If the constructor returns
 * early the cells stay empty, so both queries find nothing.
 */
#include "level/reach_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "combat/obstacle.h"
#include "platform/core/project_settings.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {
namespace {

float Flat(Vec3 a, Vec3 b) { return math::Distance(Vec3(a.x, 0, a.z), Vec3(b.x, 0, b.z)); }

}  // namespace

ReachMap::ReachMap(World& world, const GameObject& level, Vec3 start, float hop) : _hop(hop) {
  PhysicsWorld& physics = PhysicsWorld::Of(world);
  // The bounds and rays below must see colliders where their transforms stand now.
  physics.SyncTransforms();
  // The grid covers the level's floor, on points that are multiples of the step.
  const auto floorLayer = ProjectSettings::Get().LayerIndex("Floor");
  // The box starts inside out, so without a floor collider min stays above max and the test below
  // returns.
  float minX = std::numeric_limits<float>::infinity(), minZ = minX, maxX = -minX, maxZ = -minX;
  for (const Collider* c : level.GetComponentsInChildren<Collider>(false)) {
    if (!floorLayer || c->gameObject().layer() != *floorLayer) continue;
    Vec3 lo, hi;
    c->GetBounds(lo, hi);
    minX = std::min(minX, lo.x), minZ = std::min(minZ, lo.z), maxX = std::max(maxX, hi.x), maxZ = std::max(maxZ, hi.z);
  }
  if (!(minX <= maxX && minZ <= maxZ)) return;  // no floor at all
  _extent = {maxX - minX, maxZ - minZ};
  // Snapped down to a multiple of the step: a floor from -3.2 to 3.2 starts at -3.5 and gets 14
  // columns, the last at 3.0.
  _minX = std::floor(minX / kStep) * kStep;
  _minZ = std::floor(minZ / kStep) * kStep;
  const double columns = std::floor((maxX - _minX) / kStep) + 1, rows = std::floor((maxZ - _minZ) / kStep) + 1;
  // The counts stay doubles until they are known to be small, so a huge floor cannot overflow int;
  // the negated test also refuses NaN.
  if (!(columns * rows <= static_cast<double>(kMaxCells))) {
    _tooLarge = true;
    return;
  }
  _columns = static_cast<int>(columns);
  _rows = static_cast<int>(rows);
  _grid.assign(static_cast<std::size_t>(_columns) * static_cast<std::size_t>(_rows), -1);
  const LayerSet floor = LayerSet::Of({"Floor"}), wall = LayerSet::Of({"Wall"});
  for (int iz = 0; iz < _rows; ++iz)
    for (int ix = 0; ix < _columns; ++ix) {
      const float x = _minX + static_cast<float>(ix) * kStep, z = _minZ + static_cast<float>(iz) * kStep;
      // The ray runs from y = 5 down to y = -5, so floor outside that range yields no cell.
      const auto hit = physics.Raycast({x, 5, z}, {0, -1, 0}, 10, floor);
      if (!hit) continue;
      // A point at the very edge of a floor is one a finger misses as easily as it hits.
      bool inside = true;
      for (const Vec2 d : {Vec2(kEdge, 0), Vec2(-kEdge, 0), Vec2(0, kEdge), Vec2(0, -kEdge)})
        inside &= physics.Raycast({x + d.x, 5, z + d.y}, {0, -1, 0}, 10, floor).has_value();
      if (!inside) continue;
      const Vec3 above = hit->point + Vec3(0, 0.3f, 0);
      if (!physics.OverlapSphere(above, kMarkerRadius, wall).empty()) continue;
      // Hazard points stay in the map, only marked, because a chain may end on one.
      bool hazard = false;
      for (const Ref<Collider>& c : physics.OverlapSphere(above, 0.5f))
        hazard |= c && c->gameObject().GetComponent<Obstacle>() != nullptr;
      // Taken before the push, the size is the index the new cell is about to get.
      _grid[static_cast<std::size_t>(iz * _columns + ix)] = static_cast<int>(_cells.size());
      _cells.push_back({hit->point, hazard, ix, iz});
    }
  Spread(start);
}

template <class F>
void ReachMap::ForEachWithinHop(Vec3 at, F&& f) const {
  // One step more than the hop needs, since rounding `at` to the grid can shift the centre by half
  // a step. A hop of 3 searches 7 steps each way.
  const int reach = static_cast<int>(std::ceil(_hop / kStep)) + 1;
  const int cx = static_cast<int>(std::lround((at.x - _minX) / kStep));
  const int cz = static_cast<int>(std::lround((at.z - _minZ) / kStep));
  for (int iz = std::max(0, cz - reach); iz <= std::min(_rows - 1, cz + reach); ++iz)
    for (int ix = std::max(0, cx - reach); ix <= std::min(_columns - 1, cx + reach); ++ix) {
      const int i = _grid[static_cast<std::size_t>(iz * _columns + ix)];
      // The window is square; this distance test cuts it to the hop's circle.
      if (i >= 0 && Flat(_cells[static_cast<std::size_t>(i)].at, at) <= _hop) f(static_cast<std::size_t>(i));
    }
}

bool ReachMap::Near(Vec3 at, float within) const {
  for (std::size_t i = 0; i < _cells.size(); ++i)
    if (_from[i] != kUnreached && Flat(_cells[i].at, at) <= within) return true;
  return false;
}

std::vector<Vec3> ReachMap::PathTo(Vec3 at, float nearest, float farthest) const {
  std::size_t best = kUnreached;
  for (std::size_t i = 0; i < _cells.size(); ++i) {
    const float d = Flat(_cells[i].at, at);
    if (_from[i] == kUnreached || d < nearest || d > farthest) continue;
    // A tie does not replace the best, so the earliest cell in grid order wins.
    if (best == kUnreached || Better(i, best)) best = i;
  }
  std::vector<Vec3> path;
  // A first hop names itself as its origin, which ends the walk. The path therefore holds landing
  // points only, without the start.
  for (std::size_t i = best; i != kUnreached; i = _from[i] == i ? kUnreached : _from[i]) path.push_back(_cells[i].at);
  std::reverse(path.begin(), path.end());
  return path;
}

bool ReachMap::Better(std::size_t a, std::size_t b) const {
  // Hazard outweighs distance: a clean cell five hops away beats a hazard two hops away.
  if (_cells[a].hazard != _cells[b].hazard) return !_cells[a].hazard;
  return _hops[a] < _hops[b];
}

// Breadth first, so each cell's chain is a shortest one; hazards are stood on only when needed.
// Cells are visited in grid order, so ties go to the same cell whatever the level's size.
void ReachMap::Spread(Vec3 start) {
  _from.assign(_cells.size(), kUnreached);
  _hops.assign(_cells.size(), 0);
  if (_cells.empty()) return;
  std::vector<std::size_t> frontier;
  ForEachWithinHop(start, [&](std::size_t i) {
    _from[i] = i;
    _hops[i] = 1;
    frontier.push_back(i);
  });
  // Indexed because the loop body appends to the frontier, which would invalidate iterators.
  for (std::size_t head = 0; head < frontier.size(); ++head) {
    const std::size_t from = frontier[head];
    if (_cells[from].hazard) continue;  // no hop starts from spikes
    ForEachWithinHop(_cells[from].at, [&](std::size_t i) {
      // The frontier is in order of hop count, so the first arrival is already a shortest one.
      if (_from[i] != kUnreached) return;
      _from[i] = from;
      _hops[i] = _hops[from] + 1;
      frontier.push_back(i);
    });
  }
}

}  // namespace game
