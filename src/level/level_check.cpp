#include "level/level_check.h"

#include <fmt/format.h>

#include "combat/ability_health.h"
#include "combat/character.h"
#include "level/escape_level.h"
#include "level/level.h"
#include "level/level_sheet.h"
#include "level/reach_map.h"
#include "platform/assets/assets.h"
#include "platform/assets/content_checks.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {
namespace {

constexpr float kExitReach = 0.6f;  // reachable floor this close to the exit's centre is a way in

std::string At(Vec3 p) { return fmt::format("({:.1f}, {:.1f}, {:.1f})", p.x, p.y, p.z); }

// Whether `at` stands on the floor: floor right under it, at its height.
bool OnFloor(World& world, Vec3 at) {
  const auto hit = PhysicsWorld::Of(world).Raycast(at + Vec3(0, 1, 0), {0, -1, 0}, 2, LayerSet::Of({"Floor"}));
  return hit && std::abs(hit->point.y - at.y) <= 0.05f;
}

// Enemies that can never die keep the exit shut.
void CheckEnemies(const Level& level, std::vector<std::string>& out) {
  if (!level.EnemyParent) {
    out.push_back("no EnemyParent: the level has no enemies to kill, so its exit never opens");
    return;
  }
  if (level.EnemyParent->childCount() == 0) {
    out.push_back("no enemies: the exit opens on the last kill, so it never opens");
    return;
  }
  for (int i = 0; i < level.EnemyParent->childCount(); ++i) {
    const GameObject& enemy = level.EnemyParent->GetChild(i).gameObject();
    const std::string name = "enemy " + enemy.name();
    const AbilityHealth* health = enemy.GetComponent<AbilityHealth>();
    if (!enemy.GetComponent<Character>() || !health)
      out.push_back(name + " has no Character with an AbilityHealth: it cannot be killed, so the exit never opens");
    else if (!(health->_maxHP > 0))
      out.push_back(
          fmt::format("{} has {} HP: at 0 or less it cannot be killed, so the exit never opens", name, health->_maxHP));
  }
}

void CheckReach(World& world, const GameObject& root, const Level& level, const PlayerReach& reach,
                std::vector<std::string>& out) {
  const Vec3 start = level.StartPoint->position();
  const ReachMap map(world, root, start, reach.hop);
  if (map.tooLarge()) {
    out.push_back(
        fmt::format("the floor spans {:.0f} x {:.0f} units, more than the reach check maps; whether its "
                    "enemies and exit can be reached is not checked",
                    map.extent().x, map.extent().y));
    return;
  }
  if (level.EnemyParent)
    for (int i = 0; i < level.EnemyParent->childCount(); ++i) {
      const Transform& enemy = level.EnemyParent->GetChild(i);
      if (!map.Near(enemy.position(), reach.sword))
        out.push_back(
            fmt::format("enemy {} at {} cannot be reached: no floor within the sword's reach ({:.2g}) is "
                        "reached from the start in hops of {:.2g}",
                        enemy.gameObject().name(), At(enemy.position()), reach.sword, reach.hop));
    }
  if (level.Escape && !map.Near(level.Escape->transform().position(), kExitReach))
    out.push_back(fmt::format("the exit at {} cannot be reached in hops of {:.2g} from the start",
                              At(level.Escape->transform().position()), reach.hop));
}

}  // namespace

std::vector<std::string> FindUnwinnable(World& world, const GameObject& root, const PlayerReach& reach) {
  std::vector<std::string> out;
  const Level* level = root.GetComponent<Level>();
  if (!level) return {"no Level component on its root object"};
  CheckEnemies(*level, out);
  PhysicsWorld::Of(world).SyncTransforms();
  bool startOnFloor = false;
  if (!level->StartPoint)
    out.push_back("no start point (StartPoint)");
  else if (!(startOnFloor = OnFloor(world, level->StartPoint->position())))
    out.push_back("the start point " + At(level->StartPoint->position()) + " is not on the floor");
  if (!level->Escape)
    out.push_back("no exit (Escape)");
  else if (!OnFloor(world, level->Escape->transform().position()))
    out.push_back("the exit " + At(level->Escape->transform().position()) + " is not on the floor");
  if (startOnFloor) CheckReach(world, root, *level, reach, out);
  return out;
}

void RegisterLevelContentCheck() {
  FolderContentChecks::Register([](const std::filesystem::path&, Assets& assets) {
    const PlayedGame game = ReadPlayedGame(assets);
    // Content whose first scene runs no LevelManager plays none of its levels as this game's: there
    // is nothing to prove winnable (and the check, registered once per process, meets such folders).
    if (!game.listed) return;
    const PlayerReach reach = PlayerReach::Of(game.teleportRange, game.swordRange);
    for (const AssetRef<GameObject>& level : game.levels) {
      if (!level) continue;  // failed to load: its errors are reported already
      // Each level alone in a world of its own, as a fresh copy: its colliders in place.
      World world;
      GameObject& copy = world.Instantiate(*level);
      for (const std::string& problem : FindUnwinnable(world, copy, reach))
        assets.errors().AddWarning(assets.FileOf(level.get()), "", "level " + level.name() + ": " + problem);
      world.Quit();
    }
  });
}

}  // namespace game
