#pragma once
// ReachMap: where the player can stand in a loaded level — floor under the point and no wall within
// the marker's radius, on a grid over the level's floor — and which of those points a chain of
// teleports of at most `hop` from a start reaches, with the shortest chain to each. The content
// check asks it whether every enemy and the exit can be reached; a test's bot plans its hops on it.
//
// The grid is bounded whatever the level's size: a floor wider than kMaxCells points of kStep is
// not mapped at all (tooLarge()), rather than mapped for minutes.

#include <cstddef>
#include <vector>

#include "platform/core/math.h"

namespace game {

class GameObject;
class World;

class ReachMap {
 public:
  static constexpr float kStep = 0.5f;           // grid spacing, world units
  static constexpr float kMarkerRadius = 0.35f;  // the marker's reach into walls
  static constexpr float kEdge = 0.2f;           // floor kept round a point, world units
  static constexpr std::size_t kMaxCells = 160000;

  // Maps the floor of `level` (its colliders on the "Floor" layer, as placed in `world`) from
  // `start`, for hops of at most `hop` world units.
  ReachMap(World& world, const GameObject& level, Vec3 start, float hop);

  // The level's floor spans more grid points than kMaxCells: nothing was mapped.
  bool tooLarge() const { return _tooLarge; }
  // The floor's extent in x and z, world units (for messages).
  Vec2 extent() const { return _extent; }

  // Whether a reached cell lies within `within` of `at` (on the floor plane).
  bool Near(Vec3 at, float within) const;

  // The hops from the start to the reached cell nearest to lying between `nearest` and `farthest`
  // of `at` (hazard-free cells first, then fewer hops); empty when no such cell is reached.
  std::vector<Vec3> PathTo(Vec3 at, float nearest, float farthest) const;

 private:
  static constexpr std::size_t kUnreached = static_cast<std::size_t>(-1);
  struct Cell {
    Vec3 at;
    bool hazard;
    int ix, iz;  // grid coordinates
  };
  bool Better(std::size_t a, std::size_t b) const;
  void Spread(Vec3 start);
  // Calls `f(cell index)` for every cell within `_hop` of `at`, in cell order.
  template <class F>
  void ForEachWithinHop(Vec3 at, F&& f) const;

  float _hop;
  bool _tooLarge = false;
  Vec2 _extent{0, 0};
  float _minX = 0, _minZ = 0;
  int _columns = 0, _rows = 0;
  std::vector<Cell> _cells;
  std::vector<int> _grid;          // cell index at iz * _columns + ix, or -1
  std::vector<std::size_t> _from;  // the cell hopped from; itself for a first hop
  std::vector<int> _hops;
};

}  // namespace game
