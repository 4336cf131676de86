#include "bot/autoplay_bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <queue>

#include "combat/ability_attack_melee.h"
#include "combat/ability_health.h"
#include "combat/bullet.h"
#include "combat/character.h"
#include "combat/moving_obstacle.h"
#include "combat/obstacle.h"
#include "level/escape_level.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "level/lose_ui.h"
#include "level/main_ui.h"
#include "level/tutor_arrows.h"
#include "level/victory_ui.h"
#include "platform/core/layer_set.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/scene/world.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_widgets.h"
#include "teleport/line_way.h"
#include "teleport/marker_tint.h"
#include "teleport/money.h"
#include "teleport/range_ring.h"
#include "teleport/teleport_ability.h"
#include "teleport/teleport_check.h"

namespace game {
namespace {

// How the bot reads the screen and times its finger.
constexpr float kCell = 0.35f;          // landing grid spacing, world units
constexpr float kHopMargin = 0.88f;     // share of the teleport range a hop may use
constexpr float kWallClearance = 0.6f;  // the marker's half size plus a margin
constexpr float kObstacleClearance = 0.8f;
constexpr float kFloorInset = 0.35f;  // keeps landings off the floor's edges
constexpr float kEnemyBody = 0.9f;    // no landing this close to an enemy
constexpr int kHoldFrames = 4;        // held frames before the release: the marker settles
constexpr int kSettleFrames = 3;      // frames after a release before the landing is checked
constexpr int kStartFrames = 30;      // a player looks before the first touch
constexpr int kCoinTries = 3;         // hops at one coin before the bot leaves it
constexpr float kNoMove = 0.05f;      // a release that moves the character less did not move it
// A plan weighs every pair of landing points: the grid holds at most this many, around the
// character when the floor is larger, so a plan takes the same few milliseconds on any level.
constexpr int kMaxPlanCells = 4096;
constexpr float kGiveUpSeconds = 10;  // game seconds with a goal and no way to it: the level is given up

struct Box2 {
  float minX, minZ, maxX, maxZ;
  bool Contains(float x, float z, float grow = 0) const {
    return x >= minX - grow && x <= maxX + grow && z >= minZ - grow && z <= maxZ + grow;
  }
};

float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Distance in the floor plane from `p` to the line through `origin` along `dir` (only ahead of it).
float LateralAhead(Vec3 origin, Vec3 dir, Vec3 p, float& along) {
  Vec3 d{dir.x, 0, dir.z};
  const float len = std::hypot(d.x, d.z);
  if (len < 1e-5f) {
    along = 0;
    return Flat(origin, p);
  }
  d = d / len;
  const Vec3 rel{p.x - origin.x, 0, p.z - origin.z};
  along = rel.x * d.x + rel.z * d.z;
  return std::fabs(rel.x * d.z - rel.z * d.x);
}

Box2 BoundsOf(const Collider& c) {
  Vec3 mn, mx;
  c.GetBounds(mn, mx);
  return {mn.x, mn.z, mx.x, mx.z};
}

}  // namespace

// The level as a player sees it on the screen.
struct AutoplayBot::View {
  bool playing = false;
  Vec3 player{0, 0, 0};
  float hopRange = 2;
  float reach = 1.5f;          // the sword's reach
  bool swordOnTarget = false;  // the sword has turned to an enemy in its reach and swings at it
  Vec3 tpOffset{0, 0, 0};
  float floorY = 0;
  std::vector<Box2> floors, blocked;
  struct Enemy {
    Vec3 position;
    float reach;
  };
  std::vector<Enemy> enemies;
  std::vector<Vec3> coins;
  struct Ball {
    Vec3 position, direction;
  };
  std::vector<Ball> balls;
  std::optional<Vec3> exit;
  std::optional<Vec3> mark;  // where the tutorial points, while it shows
  // While aiming: what the screen shows of the aim.
  struct Aim {
    bool shown = false;       // the marker shows
    Vec3 marker{0, 0, 0};     // its floor point
    bool lineReady = true;    // the aim line in its ready colour
    bool markerReady = true;  // the marker's shape says a release lands there
    float ringRadius = 0;     // the range drawn on the floor, 0 when none shows
  } aim;
};

namespace {

void CollectScene(GameObject& o, AutoplayBot::View& view, LayerSet floorLayer, LayerSet moneyLayer) {
  if (!o.activeInHierarchy()) return;
  const bool wall = o.CompareTag("Wall");
  const bool obstacle = o.GetComponent<Obstacle>() != nullptr || o.GetComponent<MovingObstacle>() != nullptr;
  if (Collider* c = o.GetComponent<Collider>(); c && c->enabled() && c->registered()) {
    if (floorLayer.Contains(o.layer())) {
      view.floors.push_back(BoundsOf(*c));
      Vec3 mn, mx;
      c->GetBounds(mn, mx);
      view.floorY = std::max(view.floorY, mx.y);
    }
    if (wall) {
      Box2 b = BoundsOf(*c);
      view.blocked.push_back(
          {b.minX - kWallClearance, b.minZ - kWallClearance, b.maxX + kWallClearance, b.maxZ + kWallClearance});
    }
  }
  if (obstacle) {
    for (Collider* c : o.GetComponentsInChildren<Collider>(false)) {
      Box2 b = BoundsOf(*c);
      view.blocked.push_back({b.minX - kObstacleClearance, b.minZ - kObstacleClearance, b.maxX + kObstacleClearance,
                              b.maxZ + kObstacleClearance});
    }
    if (MovingObstacle* m = o.GetComponent<MovingObstacle>()) {
      // A moving obstacle sweeps the whole line between its end points: never land on it.
      for (float t = 0; t <= 1.0001f; t += 0.1f) {
        const Vec3 p = m->_targetStart + (m->_targetFinish - m->_targetStart) * t;
        view.blocked.push_back({p.x - 1.0f, p.z - 1.0f, p.x + 1.0f, p.z + 1.0f});
      }
    }
  }
  if (o.GetComponent<Money>() && moneyLayer.Contains(o.layer())) view.coins.push_back(o.transform().position());
  if (o.GetComponent<Bullet>()) view.balls.push_back({o.transform().position(), o.transform().forward()});
  for (std::size_t i = 0; i < o.childCount(); ++i) CollectScene(o.child(i), view, floorLayer, moneyLayer);
}

// The tutorial's mark: the ring (or else the arrow) that shows now.
void ReadMark(const Level& level, AutoplayBot::View& view) {
  const TutorArrows* tutor = level.Tutor.get();
  if (!tutor) return;
  for (const TutorArrows::EnemyTutor& t : tutor->tutors) {
    GameObject* arrow = t.TutorArrow.get();
    if (!arrow || !arrow->activeInHierarchy()) continue;
    const Transform* ring = arrow->transform().Find("Ring");
    view.mark = ring ? ring->position() : arrow->transform().position();
    return;
  }
}

// The aim as drawn: the line's colour, the marker's shape, the ring on the floor.
void ReadAim(const TeleportAbility& tp, AutoplayBot::View& view) {
  AutoplayBot::View::Aim& aim = view.aim;
  if (const LineWay* line = tp.lineWay.get(); line && line->gameObject().activeInHierarchy()) {
    if (line->lr) aim.lineReady = !(line->lr->startColor == line->colorError);
    if (const RangeRing* ring = line->gameObject().GetComponentInChildren<RangeRing>()) aim.ringRadius = ring->radius();
  }
  const TeleportCheck* marker = tp._tpHandler.get();
  if (!marker || !marker->VisualGO || !marker->VisualGO->activeInHierarchy()) return;
  aim.shown = true;
  aim.marker = marker->transform().position();
  if (const MarkerTint* tint = marker->gameObject().GetComponent<MarkerTint>())
    aim.markerReady = tint->state() == MarkerTint::State::Ready;
}

AutoplayBot::View ReadView(World& world) {
  AutoplayBot::View view;
  LevelManager* lm = LevelManager::Instance.get();
  if (!lm || !lm->Player || !lm->_levelHandler) return view;
  Character& player = *lm->Player;
  TeleportAbility* tp = player.GetAbility<TeleportAbility>();
  if (!tp || tp->Pause) return view;
  view.playing = true;
  view.player = player.transform().position();
  view.hopRange = tp->RadiusRange * kHopMargin;
  view.tpOffset = tp->TpOffest;
  if (AbilityAttackMelee* melee = player.GetAbility<AbilityAttackMelee>()) {
    view.reach = melee->_range;
    view.swordOnTarget = melee->_haveTarget;
  }
  view.floorY = -std::numeric_limits<float>::infinity();
  const LayerSet floorLayer = LayerSet::Of({"Floor"}), moneyLayer = LayerSet::Of({"Money"});
  for (std::size_t i = 0; i < world.rootCount(); ++i) CollectScene(world.root(i), view, floorLayer, moneyLayer);
  if (!std::isfinite(view.floorY)) view.floorY = view.player.y;
  Level& level = *lm->_levelHandler;
  if (level.EnemyParent)
    for (int i = 0; i < level.EnemyParent->childCount(); ++i) {
      GameObject& e = level.EnemyParent->GetChild(i).gameObject();
      Character* c = e.GetComponent<Character>();
      if (!e.activeInHierarchy() || !c) continue;
      AbilityHealth* health = c->GetAbility<AbilityHealth>();
      if (health && health->HP() <= 0) continue;
      AbilityAttackMelee* sword = c->GetAbility<AbilityAttackMelee>();
      view.enemies.push_back({e.transform().position(), sword ? std::min(sword->_range, 4.0f) : 0.0f});
    }
  if (level.Escape && level.Escape->gameObject().activeInHierarchy()) view.exit = level.Escape->transform().position();
  ReadMark(level, view);
  ReadAim(*tp, view);
  return view;
}

}  // namespace

// Landing points and the cheapest chain of hops to a goal, over a grid of the floor.
class HopPlanner {
 public:
  // `edge`: how far landings keep from a floor's edges; `shown`: the points a first hop may land
  // on (all when empty).
  HopPlanner(const AutoplayBot::View& view, const std::vector<Vec3>& bad, float edge = kFloorInset,
             std::function<bool(Vec3)> shown = {})
      : _view(view), _edge(edge), _shown(std::move(shown)) {
    Box2 all{1e9f, 1e9f, -1e9f, -1e9f};
    for (const Box2& f : view.floors)
      all = {std::min(all.minX, f.minX), std::min(all.minZ, f.minZ), std::max(all.maxX, f.maxX),
             std::max(all.maxZ, f.maxZ)};
    if (view.floors.empty()) return;
    // Points by index, never by adding kCell to a float that may be too large for it to change.
    const Axis x = Span(all.minX + edge, all.maxX - edge, view.player.x);
    const Axis z = Span(all.minZ + edge, all.maxZ - edge, view.player.z, x.count);
    _windowed = x.clipped || z.clipped;
    for (int i = 0; i < x.count; ++i)
      for (int k = 0; k < z.count; ++k) {
        const Vec3 p{x.first + static_cast<float>(i) * kCell, view.floorY, z.first + static_cast<float>(k) * kCell};
        if (Landable(p, bad)) _cells.push_back(p);
      }
  }

  bool Landable(Vec3 p, const std::vector<Vec3>& bad) const {
    bool onFloor = false;
    for (const Box2& f : _view.floors)
      if (f.Contains(p.x, p.z, -_edge)) onFloor = true;
    if (!onFloor) return false;
    for (const Box2& b : _view.blocked)
      if (b.Contains(p.x, p.z)) return false;
    for (const auto& e : _view.enemies)
      if (Flat(e.position, p) < kEnemyBody) return false;
    for (const Vec3& b : bad)
      if (Flat(b, p) < 0.3f) return false;
    return true;
  }

  // A hop from the character may land at `p`: within the hop range, on a point the filter accepts.
  bool FirstHopTo(Vec3 p) const { return Flat(_view.player, p) <= _view.hopRange && (!_shown || _shown(p)); }

  // Danger of standing at `p`: inside the reach of enemies other than the one being fought.
  float Danger(Vec3 p, const Vec3* fighting) const {
    float d = 0;
    for (const auto& e : _view.enemies)
      if ((!fighting || Flat(e.position, *fighting) > 0.01f) && Flat(e.position, p) < e.reach + 0.3f) d += 2.5f;
    return d;
  }

  // The first hop of the cheapest chain from the character to a cell that `goal` accepts; none when
  // no chain exists or the character already stands at a goal.
  template <class Goal>
  std::optional<Vec3> FirstHop(Goal goal, const Vec3* fighting) const {
    const std::size_t n = _cells.size();
    if (n == 0) return std::nullopt;
    std::vector<float> cost(n, std::numeric_limits<float>::infinity());
    std::vector<int> previous(n, -1);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    const float hop = _view.hopRange;
    for (std::size_t i = 0; i < n; ++i)
      if (FirstHopTo(_cells[i])) {
        cost[i] = 1 + 0.05f * Flat(_view.player, _cells[i]) + Danger(_cells[i], fighting);
        open.push({cost[i], static_cast<int>(i)});
      }
    while (!open.empty()) {
      const auto [c, u] = open.top();
      open.pop();
      if (c > cost[static_cast<std::size_t>(u)]) continue;
      if (goal(_cells[static_cast<std::size_t>(u)])) {
        int first = u;
        while (previous[static_cast<std::size_t>(first)] >= 0) first = previous[static_cast<std::size_t>(first)];
        return _cells[static_cast<std::size_t>(first)];
      }
      for (std::size_t v = 0; v < n; ++v) {
        const float d = Flat(_cells[static_cast<std::size_t>(u)], _cells[v]);
        if (d > hop) continue;
        const float next = c + 1 + 0.05f * d + Danger(_cells[v], fighting);
        if (next < cost[v]) {
          cost[v] = next;
          previous[v] = u;
          open.push({next, static_cast<int>(v)});
        }
      }
    }
    return std::nullopt;
  }

  const std::vector<Vec3>& cells() const { return _cells; }
  // The floor is larger than the grid: it covers the floor round the character only.
  bool windowed() const { return _windowed; }

 private:
  // Grid points along one axis from `lo` to `hi`: all of them, or as many as the cell budget leaves
  // (`across` points on the other axis), centred on `at` and kept inside the floor.
  struct Axis {
    float first = 0;
    int count = 0;
    bool clipped = false;
  };
  static Axis Span(float lo, float hi, float at, int across = 0) {
    if (!(hi >= lo)) return {};
    const double all = std::floor((static_cast<double>(hi) - lo) / kCell) + 1;
    const int budget = across > 0 ? kMaxPlanCells / across : static_cast<int>(std::sqrt(kMaxPlanCells));
    if (all <= budget) return {lo, static_cast<int>(all), false};
    const float half = 0.5f * static_cast<float>(budget - 1) * kCell;
    const float first = std::clamp(at - half, lo, hi - 2 * half);
    return {first, budget, true};
  }

  const AutoplayBot::View& _view;
  float _edge;
  std::function<bool(Vec3)> _shown;
  std::vector<Vec3> _cells;
  bool _windowed = false;
};

AutoplayBot::Outcome AutoplayBot::ReadOutcome(World& world) {
  (void)world;
  LevelManager* lm = LevelManager::Instance.get();
  if (!lm || !lm->mainUi) return Outcome::Playing;
  if (lm->mainUi->WinUi && lm->mainUi->WinUi->gameObject().activeInHierarchy()) return Outcome::Won;
  if (lm->mainUi->LoseUi && lm->mainUi->LoseUi->gameObject().activeInHierarchy()) return Outcome::Lost;
  return Outcome::Playing;
}

void AutoplayBot::BeforeStep(World& world, long frame, float& deltaSeconds) {
  if (frame <= kStartFrames) return;
  const Outcome outcome = ReadOutcome(world);
  if (outcome != Outcome::Playing) {
    if (_hop && !_hop->released) {
      // The level ended under the finger: lift it where it is.
      world.input.Queue({InputEventKind::PointerUp, world.input.pointerPosition(), 0});
      _hop.reset();
    }
    if (_hand.held()) _hand.Lift(world);
    if (_landingDue) ++_teleports;  // the hop that ended the level (into the exit)
    _landingDue = false;
    if (_mode == Mode::KeepPlaying) PressButtonOf(world, outcome);
    _lastOutcome = outcome;
    return;
  }
  if (_lastOutcome != Outcome::Playing) {
    // A new level: what failed on the last one says nothing about this one.
    _badTargets.clear();
    _coinTries.clear();
    _failedHops = 0;
    _waitFrames = kStartFrames;
    _lastOutcome = Outcome::Playing;
    _gaveUp.clear();
    _noWaySince = -1;
  }
  if (!_gaveUp.empty()) return;
  View view = ReadView(world);
  if (!view.playing) return;
  if (_profile.human) {
    PlayLikeAPerson(world, view, deltaSeconds);
    return;
  }
  if (_hop) {
    Perform(world, view);
    return;
  }
  Think(world, view);
}

// BOT_TRACE=1 in the environment prints each decision (for whoever tunes the bot or a level).
bool Tracing() {
  static const bool on = std::getenv("BOT_TRACE") != nullptr;
  return on;
}

void AutoplayBot::Think(World& world, const View& view) {
  if (Tracing())
    std::fprintf(stderr, "bot t=%.2f at (%.2f, %.2f) enemies=%zu coins=%zu balls=%zu exit=%d\n", world.time.time,
                 view.player.x, view.player.z, view.enemies.size(), view.coins.size(), view.balls.size(),
                 view.exit.has_value());
  if (std::optional<Vec3> dodge = DodgeHop(view)) {
    _hop = Hop{*dodge, 0, false, 0, view.player};
    return;
  }
  if (_waitFrames > 0) {
    --_waitFrames;
    return;
  }
  if (std::optional<Vec3> next = ChooseHop(view)) {
    if (Tracing()) std::fprintf(stderr, "bot   hop to (%.2f, %.2f)\n", next->x, next->z);
    _hop = Hop{*next, 0, false, 0, view.player};
    _noWaySince = -1;
    return;
  }
  // A goal with no way to it for long is a level that cannot be planned: a loss, with the reason.
  if (_noWay.empty()) {
    _noWaySince = -1;
  } else if (_noWaySince < 0) {
    _noWaySince = world.time.time;
  } else if (world.time.time - _noWaySince >= kGiveUpSeconds) {
    _gaveUp = _noWay;
    Log::Info("bot: gives this level up: " + _gaveUp);
    return;
  }
  // Nothing to do from here: the sword is working, or there is no way yet (looked for again less
  // often: a plan that finds no way has weighed every pair of points).
  _waitFrames = _noWay.empty() ? 6 : 30;
}

std::optional<Vec3> AutoplayBot::ChooseHop(const View& view) { return ChooseHop(view, {}, kFloorInset); }

std::optional<Vec3> AutoplayBot::ChooseHop(const View& view, const std::function<bool(Vec3)>& shown, float edge) {
  _noWay.clear();
  HopPlanner planner(view, _badTargets, edge, shown);
  _lastPlanCells = planner.cells().size();
  // Why the plan toward `what` found nothing.
  const auto noWayTo = [&](const char* what) {
    _noWay = planner.cells().empty() ? std::string("no floor to land on")
             : planner.windowed()    ? std::string(what) + " lies beyond the floor planned round the character"
                                     : std::string("no chain of hops reaches ") + what;
  };
  if (_profile.followsTutorial && view.mark && !view.enemies.empty())
    if (std::optional<Vec3> hop = MarkHop(view, planner)) return hop;
  if (!view.enemies.empty()) {
    const View::Enemy* target = &view.enemies[0];
    for (const auto& e : view.enemies)
      if (Flat(e.position, view.player) < Flat(target->position, view.player)) target = &e;
    // A person waits for the sword once the enemy stands within its reach, or once the sword is
    // seen swinging at it (it reaches a little past its nominal range, to the enemy's body); the
    // expert closes in.
    const float strike = _profile.human ? view.reach * 0.9f : std::max(1.0f, view.reach * 0.7f);
    if (Flat(view.player, target->position) <= strike) return std::nullopt;  // in reach: let the sword work
    if (_profile.human && view.swordOnTarget) return std::nullopt;
    auto hop = planner.FirstHop([&](Vec3 p) { return Flat(p, target->position) <= strike; }, &target->position);
    if (!hop) noWayTo("the nearest enemy");
    return hop;
  }
  if (view.balls.empty()) {
    // Safe: the last enemy is down. A coin is banked by a path that crosses it, so the hop is
    // chosen to pass over the nearest coin not yet given up on; a coin that stays after a few
    // tries (out of reach, or on no path) is left.
    const Vec3* coin = nullptr;
    for (const Vec3& c : view.coins)
      if (CoinTries(c) < kCoinTries && (!coin || Flat(c, view.player) < Flat(*coin, view.player))) coin = &c;
    if (coin) {
      ++_coinTries.emplace_back(*coin, 0).second;
      if (auto hop = CoinHop(view, planner, *coin)) return hop;
    }
  }
  if (view.exit) {
    const Vec3 spot{view.exit->x, view.floorY, view.exit->z};
    if (planner.FirstHopTo(spot)) return spot;
    auto hop = planner.FirstHop([&](Vec3 p) { return Flat(p, spot) <= view.hopRange * 0.9f; }, nullptr);
    if (!hop) noWayTo("the exit");
    return hop;
  }
  // Every enemy down, or none that can die, and the exit still shut: nothing will change.
  if (view.balls.empty()) _noWay = "no enemy left to fight and the exit is shut";
  return std::nullopt;
}

int AutoplayBot::CoinTries(Vec3 coin) const {
  int tries = 0;
  for (const auto& [c, n] : _coinTries)
    if (Flat(c, coin) < 0.05f) tries += n;
  return tries;
}

// A landing whose path from the character passes over `coin` (the path's sweep is half a unit
// wide), the shortest such; else the first hop toward the coin.
std::optional<Vec3> AutoplayBot::CoinHop(const View& view, const HopPlanner& planner, Vec3 coin) const {
  std::optional<Vec3> best;
  float bestLength = std::numeric_limits<float>::infinity();
  for (const Vec3& c : planner.cells()) {
    const float d = Flat(c, view.player);
    if (!planner.FirstHopTo(c) || d < 0.5f || d >= bestLength) continue;
    float along = 0;
    const float lateral = LateralAhead(view.player, c - view.player, coin, along);
    if (along < 0 || along > d || lateral > 0.3f) continue;
    best = c;
    bestLength = d;
  }
  if (best) return best;
  return planner.FirstHop([&](Vec3 p) { return Flat(p, coin) <= view.hopRange * 0.6f; }, nullptr);
}

std::optional<Vec3> AutoplayBot::DodgeHop(const View& view) const {
  const View::Ball* threat = nullptr;
  for (const auto& b : view.balls) {
    float along = 0;
    const float lateral = LateralAhead(b.position, b.direction, view.player, along);
    if (along > 0 && along < 3.5f && lateral < 0.9f) threat = &b;
  }
  if (!threat) return std::nullopt;
  HopPlanner planner(view, _badTargets);
  std::optional<Vec3> best;
  float bestScore = std::numeric_limits<float>::infinity();
  for (const Vec3& c : planner.cells()) {
    const float d = Flat(c, view.player);
    if (d > view.hopRange || d < 0.8f) continue;
    float along = 0;
    if (LateralAhead(threat->position, threat->direction, c, along) < 1.6f) continue;
    // Prefer staying close to where the fight is.
    float score = planner.Danger(c, nullptr);
    for (const auto& e : view.enemies) score = std::min(score, score + Flat(c, e.position) * 0.1f);
    if (score < bestScore) {
      bestScore = score;
      best = c;
    }
  }
  return best;
}

void AutoplayBot::Perform(World& world, const View& view) {
  Hop& hop = *_hop;
  Camera* camera = Camera::main(world);
  if (!camera) {
    _hop.reset();
    return;
  }
  if (!hop.released) {
    const Vec3 aim = hop.target - view.tpOffset;
    const Vec3 screen = camera->WorldToScreenPoint(aim);
    const Vec2 size = camera->pixelSize();
    if (screen.z <= 0 || screen.x < 0 || screen.y < 0 || screen.x > size.x || screen.y > size.y) {
      // Off the screen: no finger can point there.
      if (hop.heldFrames > 0) world.input.Queue({InputEventKind::PointerUp, world.input.pointerPosition(), 0});
      _badTargets.push_back(hop.target);
      _hop.reset();
      return;
    }
    const Vec2 pixel{screen.x, screen.y};
    if (hop.heldFrames == 0 && world.GetService<UiSystem>().IsOverUi(pixel)) {
      // Under a button or panel: the UI would take the press and the teleport never see it.
      _badTargets.push_back(hop.target);
      _hop.reset();
      return;
    }
    if (hop.heldFrames == 0)
      world.input.Queue({InputEventKind::PointerDown, pixel, 0});
    else if (hop.heldFrames < kHoldFrames)
      world.input.Queue({InputEventKind::PointerMove, pixel, 0});
    else {
      world.input.Queue({InputEventKind::PointerUp, pixel, 0});
      hop.released = true;
    }
    ++hop.heldFrames;
    return;
  }
  if (++hop.framesSinceRelease < kSettleFrames) return;
  if (Flat(view.player, hop.from) < kNoMove) ++_refused;
  if (Flat(view.player, hop.target) < 0.5f) {
    ++_teleports;
    _failedHops = 0;
    _waitFrames = 10;
  } else {
    if (Tracing())
      std::fprintf(stderr, "bot   hop to (%.2f, %.2f) failed: still at (%.2f, %.2f)\n", hop.target.x, hop.target.z,
                   view.player.x, view.player.z);
    _badTargets.push_back(hop.target);
    ++_failedHops;
  }
  _hop.reset();
}

void AutoplayBot::PressButtonOf(World& world, Outcome outcome) {
  LevelManager* lm = LevelManager::Instance.get();
  if (!lm || !lm->mainUi) return;
  Button* button = nullptr;
  if (outcome == Outcome::Won && lm->mainUi->WinUi) button = lm->mainUi->WinUi->NextButton.get();
  if (outcome == Outcome::Lost && lm->mainUi->LoseUi) button = lm->mainUi->LoseUi->ButtonRestart.get();
  if (!button) return;
  ++_buttonFrames;
  if (_buttonFrames < 60) return;  // a player reads the screen first
  world.GetService<UiSystem>().Layout();
  UiRect* rect = button->gameObject().GetComponent<UiRect>();
  if (!rect) return;
  const Vec2 centre = (rect->screenMin() + rect->screenMax()) * 0.5f;
  if (_buttonFrames == 60) world.input.Queue({InputEventKind::PointerDown, centre, 0});
  if (_buttonFrames == 62) {
    world.input.Queue({InputEventKind::PointerUp, centre, 0});
    _buttonFrames = 0;
  }
}
// ------------------------------------------------------------------------------------ the newcomer
// The same eye for the level as the expert's, a person's hand (human_hand.h), and only what the
// screen shows of the range: the ring the floor draws while the finger is down.

namespace {

constexpr float kUnknownRange = 1000;  // before the ring has shown: anywhere looks reachable
constexpr float kPersonMargin = 0.9f;  // share of the ring a person's hop keeps to
constexpr float kWholeRing = 0.97f;    // ... and the share used when no shorter hop shows a way
constexpr float kEdgeLanding = 0.15f;  // how near a floor's edge a person lands to cross a gap
constexpr float kShortestHop = 0.1f;   // a press this near the character is no hop
constexpr float kOnMark = 0.6f;        // standing this close to the tutorial's mark is standing on it
constexpr float kWobble = 10;          // pixels the marker may sit off the point meant
constexpr int kMostSlides = 6;         // corrections of one press before the finger lifts anyway

std::optional<Vec2> ScreenOf(const Camera& camera, Vec3 point) {
  const Vec3 s = camera.WorldToScreenPoint(point);
  const Vec2 size = camera.pixelSize();
  if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x > size.x || s.y > size.y) return std::nullopt;
  return Vec2(s.x, s.y);
}

// A hop a finger can aim: one that moves the character, to a point the screen shows.
std::function<bool(Vec3)> ShownHop(const Camera& camera, const AutoplayBot::View& view) {
  return [&camera, player = view.player, offset = view.tpOffset](Vec3 p) {
    return Flat(player, p) >= kShortestHop && ScreenOf(camera, p - offset).has_value();
  };
}

float PixelsPerReference(World& world) {
  const LevelManager* lm = LevelManager::Instance.get();
  const Canvas* canvas = lm && lm->mainUi ? lm->mainUi->gameObject().GetComponent<Canvas>() : nullptr;
  if (canvas) return world.GetService<UiSystem>().ScaleOf(*canvas);
  const Vec2 screen = world.GetService<Renderer>().screenSize();
  return std::min(screen.x / 1080.0f, screen.y / 1920.0f);
}

// What the eye takes in: a change of any of these needs a reaction time before the hand acts on it.
std::uint64_t ViewKey(const AutoplayBot::View& v) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](long long x) { h = (h ^ static_cast<std::uint64_t>(x)) * 1099511628211ull; };
  auto at = [&](Vec3 p) {
    mix(std::lround(p.x * 4));
    mix(std::lround(p.z * 4));
  };
  at(v.player);
  mix(static_cast<long long>(v.enemies.size()));
  mix(static_cast<long long>(v.coins.size()));
  mix(static_cast<long long>(v.balls.size()));
  mix(v.exit.has_value());
  if (v.mark) at(*v.mark);
  mix(v.aim.shown);
  mix(v.aim.lineReady);
  mix(v.aim.markerReady);
  mix(std::lround(v.aim.ringRadius * 10));
  return h;
}

}  // namespace

void AutoplayBot::PlayLikeAPerson(World& world, View& view, float realSeconds) {
  if (view.aim.ringRadius > 0) _seenRange = view.aim.ringRadius;
  view.hopRange = _seenRange > 0 ? _seenRange * kPersonMargin : kUnknownRange;
  _hand.Tick(realSeconds, ViewKey(view));
  if (!_hand.Reacted()) return;
  if (_hand.held()) {
    HoldLikeAPerson(world, view);
    return;
  }
  if (_landingDue) {
    _landingDue = false;
    if (Flat(view.player, _releasedFrom) < kNoMove) {
      ++_refused;
      _badTargets.push_back(_personTarget);
    } else {
      ++_teleports;
    }
  }
  if (_waitFrames > 0) {
    --_waitFrames;
    return;
  }
  Camera* camera = Camera::main(world);
  if (!camera) {
    _waitFrames = 6;  // a glance again in a moment
    return;
  }
  std::optional<Vec3> next = DodgeHop(view);
  if (!next) next = ChooseHop(view);
  _wide = false;
  if (!next && !_noWay.empty() && _seenRange > 0) {
    // No way inside the share of the ring a person keeps to: every hop of it was dropped as off
    // the screen (it leads over a floor the camera leaves out), or there never was one. A person
    // then uses the whole ring the floor shows and lands up to a floor's edge, as across a gap
    // to a floor in sight.
    View wide = view;
    wide.hopRange = _seenRange * kWholeRing;
    next = ChooseHop(wide, ShownHop(*camera, view), kEdgeLanding);
    _wide = next.has_value();
  }
  if (!next) {
    _waitFrames = 6;
    return;
  }
  const std::optional<Vec2> screen = ScreenOf(*camera, *next - view.tpOffset);
  if (!screen) {
    if (Tracing())
      std::fprintf(stderr, "newcomer t=%.2f drops (%.2f, %.2f): off the screen\n", world.time.time, next->x, next->z);
    _badTargets.push_back(*next);
    return;
  }
  if (Tracing())
    std::fprintf(stderr, "newcomer t=%.2f press for (%.2f, %.2f)%s%s\n", world.time.time, next->x, next->z,
                 _seenRange > 0 ? "" : " (range not seen yet)", _wide ? " (the whole ring)" : "");
  _personTarget = *next;
  _slides = 0;
  _hand.Press(world, *screen, PixelsPerReference(world));
}

// The finger is down and the eye has taken the screen in: pull back from a red line or a cross,
// put the marker where it was meant, and lift once the press has lasted long enough.
void AutoplayBot::HoldLikeAPerson(World& world, const View& view) {
  Camera* camera = Camera::main(world);
  const View::Aim& aim = view.aim;
  if (!camera || _slides >= kMostSlides) {
    _releasedFrom = view.player;
    _landingDue = true;
    _hand.Lift(world);
    return;
  }
  if (aim.shown)
    if (const std::optional<Vec2> marker = ScreenOf(*camera, aim.marker))
      _hand.SeeMarker(*marker, camera->pixelSize().y);
  Vec3 want = _personTarget;
  if (aim.shown && (!aim.lineReady || !aim.markerReady)) {
    // Now the ring is known: a fresh choice inside it, or else straight back toward the character.
    std::optional<Vec3> back;
    if (_wide) {
      View wide = view;
      wide.hopRange = _seenRange * kWholeRing;
      back = ChooseHop(wide, ShownHop(*camera, view), kEdgeLanding);
    } else {
      back = ChooseHop(view);
    }
    if (!back || Flat(*back, _personTarget) < 0.05f) back = PullBack(view);
    if (back) want = *back;
  } else if (aim.shown) {
    const std::optional<Vec2> marker = ScreenOf(*camera, aim.marker);
    if (!marker || glm::distance(*marker, _hand.meant()) <= kWobble) {
      if (_hand.HeldLongEnough()) {
        _releasedFrom = view.player;
        _landingDue = true;
        _hand.Lift(world);
      }
      return;
    }
  }
  const std::optional<Vec2> screen = ScreenOf(*camera, want - view.tpOffset);
  if (!screen) {
    ++_slides;
    return;
  }
  if (Tracing())
    std::fprintf(stderr, "newcomer   slide to (%.2f, %.2f): %s\n", want.x, want.z,
                 !aim.shown         ? "no marker"
                 : !aim.lineReady   ? "red line"
                 : !aim.markerReady ? "cross"
                                    : "off the point");
  _personTarget = want;
  ++_slides;
  _hand.Slide(world, *screen);
}

// The tutorial's mark: landed on when one hop reaches it, else a chain toward it. None when the
// character stands on it, or when it sits on an enemy (the sword's own approach then leads).
std::optional<Vec3> AutoplayBot::MarkHop(const View& view, const HopPlanner& planner) const {
  const Vec3 mark{view.mark->x, view.floorY, view.mark->z};
  if (Flat(view.player, mark) <= kOnMark) return std::nullopt;
  for (const auto& e : view.enemies)
    if (Flat(e.position, mark) < kEnemyBody) return std::nullopt;
  if (planner.FirstHopTo(mark) && planner.Landable(mark, _badTargets)) return mark;
  return planner.FirstHop([&](Vec3 p) { return Flat(p, mark) <= kOnMark; }, nullptr);
}

// Straight back along the aim, well inside the ring.
std::optional<Vec3> AutoplayBot::PullBack(const View& view) const {
  Vec3 along = _personTarget - view.player;
  along.y = 0;
  const float length = std::hypot(along.x, along.z);
  if (length < 1e-3f || _seenRange <= 0) return std::nullopt;
  const float reach = std::min(length, _seenRange * (_wide ? kWholeRing : kPersonMargin));
  return Vec3{view.player.x, view.floorY, view.player.z} + along * (reach / length);
}

}  // namespace game
