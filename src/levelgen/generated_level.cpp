/*
 * Measures generated layouts and writes them as level content, working in integer tenths
 * throughout. WriteLevelJson goes through the level's lists in a fixed order: Placed turns
 * rectangles into template instances, Group wraps each list under a named parent, and lengths
 * become text through TenthsText. The output is assembled by hand, so the commas depend on the
 * order in which the parts are written.
 */
#include "levelgen/generated_level.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

namespace game {

long long TenthsRect::DistanceSquared(int x, int z) const {
  // Each axis counts only how far the point lies outside the rectangle's span. For x 0 to 70 and z
  // 0 to 40, the point (80, 45) gives 10 and 5, so 125.
  const long long dx = x < x0 ? x0 - x : x > x1 ? x - x1 : 0;
  const long long dz = z < z0 ? z0 - z : z > z1 ? z - z1 : 0;
  return dx * dx + dz * dz;
}

long long DistanceSquared(TenthsPoint a, TenthsPoint b) {
  const long long dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

const char* PieceName(PieceKind kind) {
  switch (kind) {
    case PieceKind::Start:
      return "start";
    case PieceKind::Hall:
      return "hall";
    case PieceKind::Turn:
      return "turn";
    case PieceKind::SideRoom:
      return "side-room";
    case PieceKind::Islands:
      return "islands";
    case PieceKind::TwoRoutes:
      return "two-routes";
    case PieceKind::Bridge:
      return "bridge";
    case PieceKind::End:
      return "end";
  }
  // Reached only by a value outside the enum. Leaving out a default case lets compilers warn about
  // a kind not handled above.
  return "?";
}

std::string GeneratedLevel::Name() const { return fmt::format("Generated-{}-{}", seed, difficulty); }

int GeneratedLevel::Throwers() const {
  return static_cast<int>(
      std::count_if(enemies.begin(), enemies.end(), [](const PlacedEnemy& e) { return e.kind == EnemyKind::Thrower; }));
}

TenthsRect GeneratedLevel::Bounds() const {
  if (floors.empty()) return {};
  // Starts from a real floor rather than a zero rectangle, which would pull the origin into the
  // bounds.
  TenthsRect b = floors.front();
  for (const TenthsRect& f : floors) {
    b.x0 = std::min(b.x0, f.x0);
    b.z0 = std::min(b.z0, f.z0);
    b.x1 = std::max(b.x1, f.x1);
    b.z1 = std::max(b.z1, f.z1);
  }
  return b;
}

std::string GeneratedLevel::PieceList() const {
  std::string out;
  for (PieceKind p : pieces) {
    if (!out.empty()) out += ' ';
    out += PieceName(p);
  }
  return out;
}

std::string TenthsText(int tenths) {
  const int magnitude = std::abs(tenths);
  // The sign is kept apart because integer division would lose it: -5 / 10 is 0, yet -5 must read
  // "-0.5". Whole units drop the decimal, so 120 gives "12".
  const char* sign = tenths < 0 ? "-" : "";
  if (magnitude % 10 == 0) return fmt::format("{}{}", sign, magnitude / 10);
  return fmt::format("{}{}.{}", sign, magnitude / 10, magnitude % 10);
}

namespace {

std::string Vec(int x, int y, int z) {
  return fmt::format("[{}, {}, {}]", TenthsText(x), TenthsText(y), TenthsText(z));
}

// A rectangle is written as its centre and its size; the generator keeps both sizes even, so the
// centre is a whole number of tenths too.
std::string Placed(const std::string& templateName, const TenthsRect& r) {
  // An even width means x0 + x1 is even too, so halving is exact: -35 to 35 gives centre 0 and
  // scale "7". The y scale of 10 tenths is one unit.
  return fmt::format(R"({{"template": "{}", "position": {}, "scale": {}}})", templateName,
                     Vec((r.x0 + r.x1) / 2, 0, (r.z0 + r.z1) / 2), Vec(r.width(), 10, r.depth()));
}

std::string Group(const std::string& name, const std::vector<std::string>& lines) {
  std::string out = fmt::format(R"(  {{"name": "{}", "children": [)"
                                "\n",
                                name);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += "    ";
    out += lines[i];
    out += i + 1 < lines.size() ? ",\n" : "\n";
  }
  // The trailing comma means something must follow every group; WriteLevelJson ends with the exit,
  // which has none.
  out += "  ]},\n";
  return out;
}

}  // namespace

std::string WriteLevelJson(const GeneratedLevel& level) {
  // The "@" references name objects written further down: StartPoint, EnemyParent and Escape.
  // Renaming one there means changing it here.
  std::string out = fmt::format(R"({{"name": "{}", "components": [{{"type": "Level", "StartPoint": "@StartPoint", )"
                                R"("Escape": "@Escape#EscapeLevel", "EnemyParent": "@EnemyParent"}}], "children": [)"
                                "\n",
                                level.Name());
  std::vector<std::string> lines;
  for (const TenthsRect& f : level.floors) lines.push_back(Placed("FloorTile", f));
  out += Group("Floors", lines);
  out += fmt::format(R"(  {{"name": "StartPoint", "position": {}}},)"
                     "\n",
                     Vec(level.start.x, 0, level.start.z));
  lines.clear();
  for (std::size_t i = 0; i < level.enemies.size(); ++i) {
    const PlacedEnemy& e = level.enemies[i];
    // Names count from 1, and yaw is written as it is, since it holds whole degrees and not
    // tenths.
    lines.push_back(fmt::format(R"({{"template": "{}", "name": "Enemy{}", "position": {}, "rotation": [0, {}, 0]}})",
                                e.kind == EnemyKind::Brute ? "Brute" : "Thrower", i + 1, Vec(e.at.x, 0, e.at.z),
                                e.yaw));
  }
  // Written even when there are no enemies, because the root refers to EnemyParent. The optional
  // groups below are left out when empty.
  out += Group("EnemyParent", lines);
  lines.clear();
  for (const TenthsPoint& c : level.coins)
    lines.push_back(fmt::format(R"({{"template": "Coin", "position": {}}})", Vec(c.x, 0, c.z)));
  if (!lines.empty()) out += Group("Coins", lines);
  lines.clear();
  for (const TenthsRect& w : level.walls) lines.push_back(Placed("Wall", w));
  if (!lines.empty()) out += Group("Walls", lines);
  lines.clear();
  for (const TenthsRect& s : level.spikes) lines.push_back(Placed("SpikeStrip", s));
  // Blades join the spikes in one group, so the list is not cleared in between. The instance
  // stands at `from`, and the finish is an offset from it: a sweep from (-20, 100) to (20, 100) is
  // placed at [-2, 0, 10] with its finish at [4, 0, 0].
  for (const PlacedBlade& b : level.blades)
    lines.push_back(
        fmt::format(R"({{"template": "SawBlade", "position": {}, "overrides": {{"#MovingObstacle": )"
                    R"({{"Speed": {}}}, "StartPos": {{"position": [0, 0, 0]}}, "FinishPos": {{"position": {}}}}}}})",
                    Vec(b.from.x, 0, b.from.z), TenthsText(b.speed), Vec(b.to.x - b.from.x, 0, b.to.z - b.from.z)));
  if (!lines.empty()) out += Group("Obstacles", lines);
  // Comes last: it has no comma after it and closes the root's children and the root itself.
  out += fmt::format(R"(  {{"template": "Exit", "name": "Escape", "position": {}}})"
                     "\n]}}\n",
                     Vec(level.exit.x, 0, level.exit.z));
  return out;
}

}  // namespace game
