#include "levelgen/layout_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace game {
namespace {

using R = LayoutRules;

long long Square(long long v) { return v * v; }

// A blade sweeps its whole line: the box round the line, grown by the clearance, is no landing.
bool NearBlade(const PlacedBlade& b, int x, int z) {
  const int x0 = std::min(b.from.x, b.to.x) - R::kBladeClearance, x1 = std::max(b.from.x, b.to.x) + R::kBladeClearance;
  const int z0 = std::min(b.from.z, b.to.z) - R::kBladeClearance, z1 = std::max(b.from.z, b.to.z) + R::kBladeClearance;
  return x >= x0 && x <= x1 && z >= z0 && z <= z1;
}

bool OnFloor(const GeneratedLevel& level, int x, int z, int inset) {
  for (const TenthsRect& f : level.floors)
    if (f.Contains(x, z, inset)) return true;
  return false;
}

bool NearWall(const GeneratedLevel& level, int x, int z, int clearance) {
  for (const TenthsRect& w : level.walls)
    if (w.DistanceSquared(x, z) < Square(clearance)) return true;
  return false;
}

// Where the player may land, on a grid over the floor, and the fewest hops to each point.
class ReachGrid {
 public:
  explicit ReachGrid(const GeneratedLevel& level) : _level(level) {
    const TenthsRect b = level.Bounds();
    _x0 = b.x0;
    _z0 = b.z0;
    _nx = b.width() / R::kCell + 1;
    _nz = b.depth() / R::kCell + 1;
    _landable.assign(static_cast<std::size_t>(_nx) * _nz, 0);
    for (int i = 0; i < _nx; ++i)
      for (int j = 0; j < _nz; ++j) _landable[Index(i, j)] = Landable(X(i), Z(j)) ? 1 : 0;
    Spread();
  }

  // The fewest hops that reach a landing within `within` of (x, z); -1 when none is reached.
  int HopsNear(TenthsPoint at, int within) const {
    int best = -1;
    const int r = within / R::kCell + 1;
    const int ci = (at.x - _x0) / R::kCell, cj = (at.z - _z0) / R::kCell;
    for (int i = std::max(0, ci - r); i <= std::min(_nx - 1, ci + r); ++i)
      for (int j = std::max(0, cj - r); j <= std::min(_nz - 1, cj + r); ++j) {
        const int h = _hops[Index(i, j)];
        if (h < 0 || DistanceSquared({X(i), Z(j)}, at) > Square(within)) continue;
        if (best < 0 || h < best) best = h;
      }
    return best;
  }

 private:
  std::size_t Index(int i, int j) const { return static_cast<std::size_t>(i) * _nz + j; }
  int X(int i) const { return _x0 + i * R::kCell; }
  int Z(int j) const { return _z0 + j * R::kCell; }

  bool Landable(int x, int z) const {
    if (!OnFloor(_level, x, z, R::kFloorInset) || NearWall(_level, x, z, R::kWallClearance)) return false;
    for (const TenthsRect& s : _level.spikes)
      if (s.DistanceSquared(x, z) <= Square(R::kHazardClearance)) return false;
    for (const PlacedBlade& b : _level.blades)
      if (NearBlade(b, x, z)) return false;
    for (const PlacedEnemy& e : _level.enemies)
      if (DistanceSquared(e.at, {x, z}) < Square(R::kEnemyBody)) return false;
    return true;
  }

  // Breadth first from the start, one hop at a time: each landing's count is a shortest chain's.
  // A grid row (one x, every z) is a row of bits, so a hop's reach is found a row at a time: the
  // landings one hop from the last hop's are, for each row offset di of the hop's disc, that row's
  // bits spread by the disc's half width at di. This is the disc of offsets a cell at a time, only
  // without visiting each pair of cells (a generated level is laid out and checked several times
  // while its player waits for it).
  void Spread() {
    using Word = std::uint64_t;
    _hops.assign(_landable.size(), -1);
    const int r = R::kHop / R::kCell;
    std::vector<int> halfWidth(static_cast<std::size_t>(2 * r + 1), -1);  // per di + r; -1: no cell
    for (int di = -r; di <= r; ++di)
      for (int dj = -r; dj <= r; ++dj)
        if (Square(di * R::kCell) + Square(dj * R::kCell) <= Square(R::kHop))
          halfWidth[static_cast<std::size_t>(di + r)] = std::max(halfWidth[static_cast<std::size_t>(di + r)], dj);
    const int words = (_nz + 63) / 64;
    const auto row = [words](std::vector<Word>& bits, int i) {
      return bits.data() + static_cast<std::size_t>(i) * words;
    };
    const std::size_t size = static_cast<std::size_t>(_nx) * words;
    std::vector<Word> open(size, 0), frontier(size, 0), next(size, 0);
    // spread[w]: the frontier row spread by w either way along z.
    std::vector<std::vector<Word>> spread(static_cast<std::size_t>(r + 1), std::vector<Word>(size, 0));
    const auto set = [&](std::vector<Word>& bits, int i, int j) { row(bits, i)[j / 64] |= Word{1} << (j % 64); };
    for (int i = 0; i < _nx; ++i)
      for (int j = 0; j < _nz; ++j)
        if (_landable[Index(i, j)]) {
          if (DistanceSquared({X(i), Z(j)}, _level.start) <= Square(R::kHop)) {
            _hops[Index(i, j)] = 1;
            set(frontier, i, j);
          } else {
            set(open, i, j);  // landable and not reached yet
          }
        }
    for (int hops = 2;; ++hops) {
      for (int i = 0; i < _nx; ++i) {
        const Word* f = row(frontier, i);
        std::copy(f, f + words, row(spread[0], i));
        for (int w = 1; w <= r; ++w) {
          const Word* prev = row(spread[static_cast<std::size_t>(w - 1)], i);
          Word* out = row(spread[static_cast<std::size_t>(w)], i);
          for (int k = 0; k < words; ++k) {
            const Word up = (f[k] << w) | (k > 0 ? f[k - 1] >> (64 - w) : 0);
            const Word down = (f[k] >> w) | (k + 1 < words ? f[k + 1] << (64 - w) : 0);
            out[k] = prev[k] | up | down;
          }
        }
      }
      bool any = false;
      for (int a = 0; a < _nx; ++a) {
        Word* out = row(next, a);
        std::fill(out, out + words, 0);
        for (int di = -r; di <= r; ++di) {
          const int i = a - di, w = halfWidth[static_cast<std::size_t>(di + r)];
          if (i < 0 || i >= _nx || w < 0) continue;
          const Word* in = row(spread[static_cast<std::size_t>(w)], i);
          for (int k = 0; k < words; ++k) out[k] |= in[k];
        }
        Word* o = row(open, a);
        for (int k = 0; k < words; ++k) {
          out[k] &= o[k];
          o[k] &= ~out[k];
          any |= out[k] != 0;
        }
        for (int k = 0; k < words; ++k)
          for (Word bits = out[k]; bits; bits &= bits - 1) _hops[Index(a, k * 64 + std::countr_zero(bits))] = hops;
      }
      if (!any) break;
      frontier.swap(next);
    }
  }

  const GeneratedLevel& _level;
  int _x0 = 0, _z0 = 0, _nx = 0, _nz = 0;
  std::vector<char> _landable;
  std::vector<int> _hops;
};

long long RectGapSquared(const TenthsRect& a, const TenthsRect& b) {
  const long long dx = std::max({0, a.x0 - b.x1, b.x0 - a.x1});
  const long long dz = std::max({0, a.z0 - b.z1, b.z0 - a.z1});
  return dx * dx + dz * dz;
}

// Every floor piece joins the one the start stands on through gaps of at most kGap.
bool FloorsJoined(const GeneratedLevel& level) {
  const std::size_t n = level.floors.size();
  std::vector<char> joined(n, 0);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < n; ++i)
    if (level.floors[i].Contains(level.start.x, level.start.z)) {
      joined[i] = 1;
      open.push_back(i);
      break;
    }
  for (std::size_t head = 0; head < open.size(); ++head)
    for (std::size_t i = 0; i < n; ++i)
      if (!joined[i] && RectGapSquared(level.floors[open[head]], level.floors[i]) <= Square(R::kGap)) {
        joined[i] = 1;
        open.push_back(i);
      }
  return open.size() == n;
}

std::string Where(TenthsPoint p) { return fmt::format("({}, {})", TenthsText(p.x), TenthsText(p.z)); }

}  // namespace

std::string CheckLayout(const GeneratedLevel& level) {
  if (level.floors.empty()) return "no floor";
  if (!OnFloor(level, level.start.x, level.start.z, R::kFloorInset)) return "the start is off the floor";
  if (level.enemies.empty()) return "no enemy";
  for (const TenthsRect& f : level.floors) {
    if (f.width() <= 0 || f.depth() <= 0 || f.width() % 2 || f.depth() % 2) return "a floor piece of odd or no size";
    if (std::min(f.width(), f.depth()) > R::kNarrowSide) return "a floor piece wider than 7 both ways";
  }
  if (!FloorsJoined(level)) return "a floor piece further than 2.5 from the rest";
  const ReachGrid grid(level);
  for (const PlacedEnemy& e : level.enemies) {
    if (!OnFloor(level, e.at.x, e.at.z, R::kFloorInset))
      return fmt::format("an enemy off the floor at {}", Where(e.at));
    if (NearWall(level, e.at.x, e.at.z, R::kWallClearance)) return fmt::format("an enemy in a wall at {}", Where(e.at));
    if (DistanceSquared(e.at, level.start) > Square(R::kEnemyFromStart))
      return fmt::format("an enemy further than 20 from the start at {}", Where(e.at));
    if (grid.HopsNear(e.at, R::kFightWithin) < 0)
      return fmt::format("no reachable floor beside the enemy at {}", Where(e.at));
  }
  if (!OnFloor(level, level.exit.x, level.exit.z, R::kFloorInset) ||
      NearWall(level, level.exit.x, level.exit.z, R::kWallClearance))
    return "the exit is off the floor or in a wall";
  if (grid.HopsNear(level.exit, R::kFightWithin) < 0) return "no reachable floor beside the exit";
  if (level.Bounds().depth() > R::kLongest) return "a level longer than 39";
  for (const TenthsPoint& c : level.coins)
    if (!OnFloor(level, c.x, c.z, 0) || NearWall(level, c.x, c.z, R::kWallClearance))
      return fmt::format("a coin off the floor or in a wall at {}", Where(c));
  return "";
}

int HopsToExit(const GeneratedLevel& level) {
  if (level.floors.empty()) return -1;
  return ReachGrid(level).HopsNear(level.exit, R::kFightWithin);
}

}  // namespace game
