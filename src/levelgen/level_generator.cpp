#include "levelgen/level_generator.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "levelgen/layout_check.h"
#include "platform/core/random.h"

// Sections: the recipe of a difficulty; the Builder, one method per piece (each adds its floor and
// offers spots for enemies and coins); the choice of enemies and coins among those spots; and
// Generate, which lays out again until a layout keeps every rule.
//
// Every length is in tenths of a unit. Random draws are whole numbers from our own generator and
// its own range mapping, never a standard distribution (whose output differs between standard
// libraries); no call takes two draws among its arguments (compilers evaluate them in different
// orders); and nothing is sorted without a total order.

namespace game {
namespace {

constexpr int kMaxAttempts = 64;
constexpr int kMaxSideways = 80;     // the path's middle stays within 8 of the start's
constexpr int kEnemySpacing = 30;    // enemies stand at least 3 apart
constexpr int kCoinSpacing = 10;     // coins at least 1 apart
constexpr int kClearOfFeature = 14;  // enemies keep this far from walls and hazards
constexpr int kLongestMiddle = 260;  // no further piece once the floor reaches this far

struct EnemySpot {
  TenthsPoint at;
  bool brute = true, thrower = true;
  TenthsPoint face;  // where the player comes from: the enemy turns toward it
};

// Yaw (degrees, +z is 0, +x is 90) of the direction (dx, dz), to the nearest eighth of a turn; by
// integer comparisons against tan(22.5°) ≈ 0.414, so no angle is ever computed.
int YawToward(int dx, int dz) {
  const long long ax = std::llabs(dx), az = std::llabs(dz);
  if (ax == 0 && az == 0) return 180;
  if (ax * 1000 <= az * 414) return dz > 0 ? 0 : 180;
  if (az * 1000 <= ax * 414) return dx > 0 ? 90 : 270;
  if (dx > 0) return dz > 0 ? 45 : 135;
  return dz > 0 ? 315 : 225;
}

class Builder {
 public:
  Builder(std::uint64_t seed, int difficulty, int attempt, bool plain)
      : _rng(seed * 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(attempt) << 40) ^
             static_cast<std::uint64_t>(difficulty)),
        _d(difficulty),
        _plain(plain),
        _recipe(LevelGenerator::RecipeFor(difficulty)) {
    _level.seed = seed;
    _level.difficulty = difficulty;
    _spikes = _plain ? 0 : _recipe.spikes;
    _blades = _plain ? 0 : _recipe.blades;
    _walls = _plain ? 0 : _recipe.walls;
  }

  GeneratedLevel Build() {
    StartHall();
    PieceKind last = PieceKind::Start;
    // A level stays within about 36 long (39 at most, a layout rule): 10 to 40 seconds for a player
    // who knows it.
    for (int i = 0; i < _recipe.middlePieces && _z < kLongestMiddle; ++i) last = MiddlePiece(last);
    EndHall();
    ChooseEnemies();
    ChooseCoins();
    return std::move(_level);
  }

 private:
  // A whole number in [lo, hi].
  int Roll(int lo, int hi) { return _rng.Range(lo, hi + 1); }
  bool Chance(int percent) { return Roll(0, 99) < percent; }
  template <class T>
  void Shuffle(std::vector<T>& items) {
    for (int i = static_cast<int>(items.size()) - 1; i > 0; --i) std::swap(items[i], items[Roll(0, i)]);
  }

  // Floor, walls and spikes keep even sizes, so their centres are whole tenths.
  static TenthsRect Even(int x0, int z0, int x1, int z1) {
    if ((x1 - x0) % 2) ++x1;
    if ((z1 - z0) % 2) ++z1;
    return {x0, z0, x1, z1};
  }
  void Floor(int x0, int z0, int x1, int z1) { _level.floors.push_back(Even(x0, z0, x1, z1)); }
  void Wall(int x0, int z0, int x1, int z1) { _level.walls.push_back(Even(x0, z0, x1, z1)); }
  void Spikes(int x0, int z0, int x1, int z1) { _level.spikes.push_back(Even(x0, z0, x1, z1)); }
  void Enemy(int x, int z, bool brute, bool thrower, TenthsPoint face) {
    _enemySpots.push_back({{x, z}, brute, thrower, face});
  }
  void Coin(int x, int z) { _coinSpots.push_back({x, z}); }
  // A point drawn x first, then z: the two draws are separate statements, since the order in which a
  // call's arguments are evaluated differs between compilers.
  TenthsPoint RollPoint(int x0, int x1, int z0, int z1) {
    const int x = Roll(x0, x1);
    const int z = Roll(z0, z1);
    return {x, z};
  }
  void Enemy(TenthsPoint at, bool brute, bool thrower, TenthsPoint face) { Enemy(at.x, at.z, brute, thrower, face); }

  // Before a piece: straight on, or (from difficulty 3) across a gap of water.
  void Join() {
    if (_gapOwed || (!_plain && _d >= 3 && Chance(30 + _d))) _z += Roll(10, 22);
    _gapOwed = false;
  }

  PieceKind MiddlePiece(PieceKind last) {
    std::vector<PieceKind> kinds{PieceKind::Hall};
    if (!_plain) {
      if (_d >= 2) kinds.push_back(PieceKind::Turn);
      if (_d >= 3) kinds.push_back(PieceKind::SideRoom);
      if (_d >= 4) kinds.push_back(PieceKind::Islands);
      if (_d >= 6) kinds.push_back(PieceKind::TwoRoutes);
      if (_d >= 8) kinds.push_back(PieceKind::Bridge);
    }
    // The same piece twice in a row reads as one long piece; a plain hall only when nothing else fits.
    if (kinds.size() > 2) kinds.erase(std::remove(kinds.begin(), kinds.end(), last), kinds.end());
    if (kinds.size() > 2 && Chance(70)) kinds.erase(kinds.begin());
    const PieceKind kind = kinds[static_cast<std::size_t>(Roll(0, static_cast<int>(kinds.size()) - 1))];
    switch (kind) {
      case PieceKind::Turn:
        Turn();
        break;
      case PieceKind::SideRoom:
        SideRoom();
        break;
      case PieceKind::Islands:
        Islands();
        break;
      case PieceKind::TwoRoutes:
        TwoRoutes();
        break;
      case PieceKind::Bridge:
        Bridge();
        break;
      default:
        Hall();
        break;
    }
    _level.pieces.push_back(kind);
    return kind;
  }

  void StartHall() {
    const int hw = Roll(28, 35), length = Roll(55, 80);
    Floor(-hw, -20, hw, length);
    _level.start = {0, 0};
    _level.pieces.push_back(PieceKind::Start);
    Enemy(RollPoint(-hw + 12, hw - 12, length - 25, length - 8), true, true, {0, 0});
    Coin(hw - 7, Roll(15, length - 15));
    Coin(-hw + 7, Roll(15, length - 15));
    _cx = 0;
    _z = length;
    _hw = hw;
  }

  // A hall, with one feature across its middle where the recipe has one left.
  void Hall() {
    const int hw = Roll(25, 35), length = Roll(65, 100);
    Join();
    const int z0 = _z, cx = _cx;
    Floor(cx - hw, z0, cx + hw, z0 + length);
    const TenthsPoint face{cx, z0};
    Enemy(RollPoint(cx - hw + 12, cx + hw - 12, z0 + 12, z0 + 24), true, true, face);
    Enemy(RollPoint(cx - hw + 12, cx + hw - 12, z0 + length - 18, z0 + length - 10), true, true, face);
    Coin(cx + hw - 7, z0 + Roll(10, length - 10));
    Coin(cx - hw + 7, z0 + Roll(10, length - 10));
    Feature(cx, hw, z0 + length / 2, length);
    _z = z0 + length;
    _hw = hw;
  }

  // Across the hall at depth zm: pillars, a zigzag, spikes or a blade.
  void Feature(int cx, int hw, int zm, int length) {
    std::vector<int> options;
    if (_walls > 0) options.push_back(0);
    if (_walls > 0 && _d >= 4 && length >= 80) options.push_back(1);
    if (_spikes > 0) options.push_back(2);
    if (_blades > 0) options.push_back(3);
    if (options.empty() || Chance(25)) return;
    switch (options[static_cast<std::size_t>(Roll(0, static_cast<int>(options.size()) - 1))]) {
      case 0: {  // pillars
        --_walls;
        const int n = Roll(1, 2);
        for (int i = 0; i < n; ++i) {
          const int w = Roll(4, 10) * 2, d = Roll(3, 5) * 2, x = cx + Roll(-hw + 10, hw - 10);
          Wall(x - w / 2, zm - d / 2 + (i ? 18 : -4), x + w / 2, zm + d / 2 + (i ? 18 : -4));
        }
        break;
      }
      case 1: {  // a zigzag: walls from alternate sides, a way round each
        --_walls;
        const int side = Chance(50) ? 1 : -1;
        const int gap = Roll(24, 28);
        if (side > 0) {
          Wall(cx - hw, zm - 20, cx + hw - gap, zm - 14);
          Wall(cx - hw + gap, zm + 14, cx + hw, zm + 20);
        } else {
          Wall(cx - hw + gap, zm - 20, cx + hw, zm - 14);
          Wall(cx - hw, zm + 14, cx + hw - gap, zm + 20);
        }
        Coin(cx + side * (hw - 8), zm);
        break;
      }
      case 2: {  // spikes: a strip to jump, with coins above it, or a patch to go round
        --_spikes;
        if (Chance(50)) {
          Spikes(cx - hw, zm - 5, cx + hw, zm + 5);
          Coin(cx, zm);
          Coin(cx + Roll(-hw + 10, hw - 10), zm);
        } else {
          const int side = Chance(50) ? 1 : -1, reach = Roll(25, 40), d = Roll(7, 10) * 2;
          if (side > 0)
            Spikes(cx + hw - reach, zm - d / 2, cx + hw, zm + d / 2);
          else
            Spikes(cx - hw, zm - d / 2, cx - hw + reach, zm + d / 2);
          Coin(cx + side * (hw - reach / 2), zm);
        }
        break;
      }
      default: {  // a blade sweeping across
        --_blades;
        _level.blades.push_back({{cx - hw + 5, zm}, {cx + hw - 5, zm}, _recipe.bladeSpeed});
        break;
      }
    }
  }

  // The path shifts sideways: a crossing piece from the old middle to the new one.
  void Turn() {
    int sign = Chance(50) ? 1 : -1;
    if (_cx != 0 && Chance(70)) sign = _cx > 0 ? -1 : 1;
    int shift = Roll(50, 75);
    if (std::abs(_cx + sign * shift) > kMaxSideways) sign = -sign;
    const int target = std::clamp(_cx + sign * shift, -kMaxSideways, kMaxSideways);
    const int hw = std::min(_hw, 32), depth = Roll(40, 50);
    const int z0 = _z, from = _cx;
    Floor(std::min(from, target) - hw, z0, std::max(from, target) + hw, z0 + depth);
    const TenthsPoint face{(from + target) / 2, z0};
    // The pocket beyond the old side's wall of the turn, and the crossing itself.
    Enemy(from - sign * (hw - 10), z0 + depth - 12, false, true, {target, z0 + depth / 2});
    Enemy((from + target) / 2, z0 + depth / 2, true, true, face);
    Coin(target + sign * (hw - 8), z0 + 8);
    Coin(from - sign * (hw - 8), z0 + depth - 8);
    _cx = target;
    _z = z0 + depth;
    _hw = hw;
  }

  // A hall with a room to one side: joined, or across a gap; coins for a detour, or a thrower.
  void SideRoom() {
    const int hw = Roll(25, 32), length = Roll(60, 85);
    Join();
    const int z0 = _z, cx = _cx;
    Floor(cx - hw, z0, cx + hw, z0 + length);
    Enemy(RollPoint(cx - hw + 12, cx + hw - 12, z0 + length - 18, z0 + length - 10), true, true, {cx, z0});
    int side = Chance(50) ? 1 : -1;
    if (cx > 20) side = -1;
    if (cx < -20) side = 1;
    const int rw = Roll(12, 17) * 2, rd = Roll(14, 20) * 2, gap = Chance(45) ? 0 : Roll(10, 18);
    const int rx0 = side > 0 ? cx + hw + gap : cx - hw - gap - rw, rz0 = z0 + (length - rd) / 2;
    Floor(rx0, rz0, rx0 + rw, rz0 + rd);
    const int rcx = rx0 + rw / 2, rcz = rz0 + rd / 2;
    if (Chance(50 + _d)) {
      Enemy(rcx, rcz, false, true, {cx, rcz});
      Coin(rcx + side * (rw / 2 - 6), rz0 + rd - 6);
    } else {
      Coin(rcx, rcz);
      Coin(rcx + side * (rw / 2 - 6), rz0 + 6);
      Coin(rcx + side * (rw / 2 - 6), rz0 + rd - 6);
    }
    _z = z0 + length;
    _hw = hw;
  }

  // Islands across the water, each a hop from the last.
  void Islands() {
    const int n = Roll(2, 3);
    for (int i = 0; i < n; ++i) {
      const int gap = Roll(10, 18), s = Roll(14, 18) * 2;
      const int ic = std::clamp(_cx + Roll(-15, 15), -kMaxSideways - 10, kMaxSideways + 10);
      const int z0 = _z + gap;
      Floor(ic - s / 2, z0, ic + s / 2, z0 + s);
      Enemy(ic, z0 + s / 2, s >= 32, true, {_cx, z0});
      Coin(ic - s / 2 + 6, z0 + s - 6);
      Coin(ic + s / 2 - 6, z0 + 6);
      _z = z0 + s;
    }
    _gapOwed = true;
    _hw = 17;
  }

  // A wide hall split by a long wall: coins down one lane, spikes (or nothing) down the other.
  void TwoRoutes() {
    const int hw = 35, length = Roll(80, 100);
    Join();
    const int z0 = _z, cx = _cx;
    Floor(cx - hw, z0, cx + hw, z0 + length);
    Wall(cx - 5, z0 + 12, cx + 5, z0 + length - 20);
    const int coinSide = Chance(50) ? 1 : -1;
    for (int z = z0 + 20; z <= z0 + length - 28; z += 15) Coin(cx + coinSide * 20, z);
    if (_spikes > 0 && _d >= 5) {
      --_spikes;
      const int zm = z0 + length / 2;
      if (coinSide > 0)
        Spikes(cx - hw, zm - 6, cx - 8, zm + 6);
      else
        Spikes(cx + 8, zm - 6, cx + hw, zm + 6);
    }
    Enemy(cx + Roll(-15, 15), z0 + length - 9, true, true, {cx, z0});
    _z = z0 + length;
    _hw = hw;
  }

  // A narrow bridge, with a blade across it where the recipe has one left.
  void Bridge() {
    const int w = Roll(8, 12) * 2, length = Roll(40, 60);
    const int z0 = _z, cx = _cx;
    Floor(cx - w / 2, z0, cx + w / 2, z0 + length);
    if (_blades > 0) {
      --_blades;
      _level.blades.push_back({{cx - 24, z0 + length / 2}, {cx + 24, z0 + length / 2}, _recipe.bladeSpeed});
    } else {
      Coin(cx, z0 + length / 2);
    }
    Coin(cx, z0 + length / 4);
    _z = z0 + length;
    _hw = w / 2;
  }

  void EndHall() {
    const int hw = Roll(25, 35), length = Roll(45, 65);
    Join();
    const int z0 = _z, cx = _cx;
    Floor(cx - hw, z0, cx + hw, z0 + length);
    _level.exit = {cx, z0 + length - 15};
    _level.pieces.push_back(PieceKind::End);
    Enemy(cx + Roll(-hw + 12, hw - 12), z0 + 14, true, true, {cx, z0});
    Coin(cx + hw - 7, z0 + Roll(10, length - 25));
    Coin(cx - hw + 7, z0 + Roll(10, length - 25));
    if (_d >= 10 && (_spikes > 0 || _blades > 0) && length >= 55) Feature(cx, hw, z0 + 27, 0);
  }

  bool ClearOfFeatures(TenthsPoint p, int clearance) const {
    const long long c2 = static_cast<long long>(clearance) * clearance;
    for (const TenthsRect& w : _level.walls)
      if (w.DistanceSquared(p.x, p.z) < c2) return false;
    for (const TenthsRect& s : _level.spikes)
      if (s.DistanceSquared(p.x, p.z) < c2) return false;
    for (const PlacedBlade& b : _level.blades) {
      const TenthsRect line{std::min(b.from.x, b.to.x), std::min(b.from.z, b.to.z), std::max(b.from.x, b.to.x),
                            std::max(b.from.z, b.to.z)};
      if (line.DistanceSquared(p.x, p.z) < static_cast<long long>(clearance + 4) * (clearance + 4)) return false;
    }
    return true;
  }

  bool Spaced(TenthsPoint p, int spacing) const {
    for (const PlacedEnemy& e : _level.enemies)
      if (DistanceSquared(e.at, p) < static_cast<long long>(spacing) * spacing) return false;
    return true;
  }

  // Throwers first, on the spots that suit them best (rooms, pockets, islands), then brutes.
  void ChooseEnemies() {
    std::vector<EnemySpot> spots;
    const long long far2 =
        static_cast<long long>(LayoutRules::kEnemyFromStart - 5) * (LayoutRules::kEnemyFromStart - 5);
    for (const EnemySpot& s : _enemySpots) {
      const long long d2 = DistanceSquared(s.at, _level.start);
      if (d2 > far2 || d2 < 30 * 30 || !ClearOfFeatures(s.at, kClearOfFeature)) continue;
      bool onFloor = false;
      for (const TenthsRect& f : _level.floors) onFloor |= f.Contains(s.at.x, s.at.z, 10);
      if (onFloor) spots.push_back(s);
    }
    Shuffle(spots);
    // Spots only a thrower suits go first among the thrower spots.
    std::stable_partition(spots.begin(), spots.end(), [](const EnemySpot& s) { return !s.brute; });
    // Then anywhere on the floor in reach of the opening picture, so a hard level finds room for all.
    std::vector<EnemySpot> anywhere;
    for (const TenthsRect& f : _level.floors)
      for (int x = f.x0 + 12; x <= f.x1 - 12; x += 12)
        for (int z = f.z0 + 12; z <= f.z1 - 12; z += 12) {
          const TenthsPoint at{x, z};
          const long long d2 = DistanceSquared(at, _level.start);
          if (d2 <= far2 && d2 >= 40 * 40 && ClearOfFeatures(at, kClearOfFeature))
            anywhere.push_back({at, true, true, {x, z - 30}});
        }
    Shuffle(anywhere);
    spots.insert(spots.end(), anywhere.begin(), anywhere.end());
    int throwers = _recipe.throwers, brutes = _recipe.enemies - _recipe.throwers;
    for (const EnemySpot& s : spots)
      if (throwers > 0 && s.thrower && Spaced(s.at, kEnemySpacing)) {
        _level.enemies.push_back({EnemyKind::Thrower, s.at, YawToward(s.face.x - s.at.x, s.face.z - s.at.z)});
        --throwers;
      }
    for (const EnemySpot& s : spots)
      if (brutes > 0 && s.brute && Spaced(s.at, kEnemySpacing)) {
        _level.enemies.push_back({EnemyKind::Brute, s.at, YawToward(s.face.x - s.at.x, s.face.z - s.at.z)});
        --brutes;
      }
    // Nearest first, as a designer numbers them.
    std::sort(_level.enemies.begin(), _level.enemies.end(), [](const PlacedEnemy& a, const PlacedEnemy& b) {
      return a.at.z != b.at.z ? a.at.z < b.at.z : a.at.x < b.at.x;
    });
  }

  void ChooseCoins() {
    Shuffle(_coinSpots);
    int wanted = _recipe.coins;
    for (const TenthsPoint& c : _coinSpots) {
      if (wanted == 0) break;
      if (!ClearOfFeatures(c, 0) && !OverSpikes(c)) continue;
      if (!ClearOfWalls(c) || !Spaced(c, 10) || DistanceSquared(c, _level.exit) < 15 * 15 ||
          DistanceSquared(c, _level.start) < 10 * 10)
        continue;
      bool spaced = true;
      for (const TenthsPoint& other : _level.coins)
        spaced &= DistanceSquared(c, other) >= static_cast<long long>(kCoinSpacing) * kCoinSpacing;
      if (!spaced) continue;
      _level.coins.push_back(c);
      --wanted;
    }
    std::sort(_level.coins.begin(), _level.coins.end(),
              [](TenthsPoint a, TenthsPoint b) { return a.z != b.z ? a.z < b.z : a.x < b.x; });
  }

  bool OverSpikes(TenthsPoint p) const {
    for (const TenthsRect& s : _level.spikes)
      if (s.Contains(p.x, p.z)) return true;
    return false;
  }
  bool ClearOfWalls(TenthsPoint p) const {
    for (const TenthsRect& w : _level.walls)
      if (w.DistanceSquared(p.x, p.z) < 8 * 8) return false;
    for (const PlacedBlade& b : _level.blades) {
      const TenthsRect line{std::min(b.from.x, b.to.x), std::min(b.from.z, b.to.z), std::max(b.from.x, b.to.x),
                            std::max(b.from.z, b.to.z)};
      if (line.DistanceSquared(p.x, p.z) < 14 * 14) return false;
    }
    return true;
  }

  Random _rng;
  int _d;
  bool _plain;
  LevelRecipe _recipe;
  GeneratedLevel _level;
  std::vector<EnemySpot> _enemySpots;
  std::vector<TenthsPoint> _coinSpots;
  int _spikes = 0, _blades = 0, _walls = 0;
  int _cx = 0, _z = 0, _hw = 35;  // the path's middle, the floor's far edge so far, the last piece's half width
  bool _gapOwed = false;          // the last piece ended at the water's edge
};

}  // namespace

LevelRecipe LevelGenerator::RecipeFor(int difficulty) {
  const int d = std::clamp(difficulty, kMinDifficulty, kMaxDifficulty);
  LevelRecipe r;
  r.enemies = 2 + d * 6 / 30;
  r.throwers = d < 3 ? 0 : r.enemies * (10 + d) / 100 + 1;
  r.coins = 4 + d / 5;
  r.middlePieces = 2 + d / 12;
  r.spikes = d < 4 ? 0 : 1 + d / 15;
  r.blades = d < 6 ? 0 : 1 + d / 16;
  r.walls = d < 2 ? 0 : 1 + d / 8;
  r.bladeSpeed = 22 + d;
  return r;
}

GeneratedLevel LevelGenerator::Generate(std::uint64_t seed, int difficulty) {
  const int d = std::clamp(difficulty, kMinDifficulty, kMaxDifficulty);
  // The enemies stand where the opening picture shows them, so a layout of narrow pieces near the
  // start finds room for fewer than the difficulty asks: such a layout is laid out again, and when
  // none of the attempts finds room for all of them, the one that holds the most is played (the
  // first of those). The rules are checked (the costly part) only on a layout that could be played.
  const std::size_t wanted = static_cast<std::size_t>(RecipeFor(d).enemies);
  std::vector<GeneratedLevel> short_;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    GeneratedLevel level = Builder(seed, d, attempt, false).Build();
    if (level.enemies.size() < wanted)
      short_.push_back(std::move(level));
    else if (CheckLayout(level).empty())
      return level;
  }
  std::stable_sort(short_.begin(), short_.end(), [](const GeneratedLevel& a, const GeneratedLevel& b) {
    return a.enemies.size() > b.enemies.size();
  });
  for (GeneratedLevel& level : short_)
    if (CheckLayout(level).empty()) return std::move(level);
  // Halls only, nothing in the way: a layout that keeps the rules (a seed reaching here is rare).
  for (int attempt = 0;; ++attempt) {
    GeneratedLevel level = Builder(seed, d, attempt, true).Build();
    if (CheckLayout(level).empty() || attempt >= kMaxAttempts) return level;
  }
}

}  // namespace game
