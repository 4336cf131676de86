#pragma once
// GeneratedLevel: a level as the generator lays it out, before it is written as content. Every
// length is a whole number of tenths of a world unit, so a layout, and the file written from it,
// come out the same on every machine the game builds for: no floating-point arithmetic decides
// anything, and numbers are written from integers.

#include <cstdint>
#include <string>
#include <vector>

namespace game {

// An axis-aligned rectangle on the floor plane, in tenths: x0 < x1, z0 < z1.
struct TenthsRect {
  int x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  int width() const { return x1 - x0; }
  int depth() const { return z1 - z0; }
  // Whether (x, z) lies inside, at least `inset` from every edge (a negative inset grows it).
  bool Contains(int x, int z, int inset = 0) const {
    return x >= x0 + inset && x <= x1 - inset && z >= z0 + inset && z <= z1 - inset;
  }
  // Squared distance from (x, z) to the rectangle (0 inside).
  long long DistanceSquared(int x, int z) const;
};

struct TenthsPoint {
  int x = 0, z = 0;
  friend bool operator==(TenthsPoint a, TenthsPoint b) { return a.x == b.x && a.z == b.z; }
};

long long DistanceSquared(TenthsPoint a, TenthsPoint b);

enum class EnemyKind { Brute, Thrower };

struct PlacedEnemy {
  EnemyKind kind = EnemyKind::Brute;
  TenthsPoint at;
  int yaw = 180;  // degrees about +y; 180 faces -z, back toward the start
};

// A blade sweeping between two points, `speed` tenths of a unit per second.
struct PlacedBlade {
  TenthsPoint from, to;
  int speed = 30;
};

// The kinds of piece a level is built of, in path order (for the level sheet and whoever tunes it).
enum class PieceKind { Start, Hall, Turn, SideRoom, Islands, TwoRoutes, Bridge, End };
const char* PieceName(PieceKind kind);

struct GeneratedLevel {
  std::uint64_t seed = 0;
  int difficulty = 1;
  std::vector<TenthsRect> floors, walls, spikes;
  std::vector<PlacedEnemy> enemies;
  std::vector<TenthsPoint> coins;
  std::vector<PlacedBlade> blades;
  TenthsPoint start, exit;
  std::vector<PieceKind> pieces;

  // "Generated-<seed>-<difficulty>": the level's object name.
  std::string Name() const;
  int Throwers() const;
  // The floor's extent, in tenths.
  TenthsRect Bounds() const;
  // "start hall turn islands end": the pieces in path order.
  std::string PieceList() const;
};

// The level as a content file, in the shipped levels' form: a Level root, its start point, exit and
// enemy parent, and one template instance a line. The same level gives the same bytes.
std::string WriteLevelJson(const GeneratedLevel& level);

// "-3.5", "0", "12.3": tenths written exactly, with no floating-point step.
std::string TenthsText(int tenths);

}  // namespace game
