// Combat costs, with the shipped templates (player, brutes, throwers, water balls, pools, bodies).
//   BM_CombatFrame — one frame of a fight: 20 brutes around the player, 10 throwers around them and
//                    their water balls in flight. Counter allocs_per_frame: goal 0 once the pools
//                    are warm.
//   BM_Stress      — one frame with 200 enemies (100 brutes, 100 throwers), about 100 water balls
//                    in flight and 30 ragdoll bodies. Goal: under 3 ms on one core.
// Counter balls_in_flight: the water balls in the air, averaged over the frames measured.
// Everyone has hit points enough never to die, so the fight is the same at every frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/game_types.h"
#include "combat/ability_health.h"
#include "combat/bullet.h"
#include "combat/bullet_object_pool_optimized.h"
#include "combat/character.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "platform/assets/assets.h"
#include "platform/assets/content.h"
#include "platform/core/app_paths.h"
#include "platform/physics/box_collider.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/world.h"
#include "support/alloc_counter.h"

namespace game {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

const GameObject& Template(const char* name) {
  static const bool loaded = [] {
    RegisterAllTypes();
    return LoadContent(FindAssetsDir({}, GAME_SOURCE_ASSETS_DIR));
  }();
  (void)loaded;
  const GameObject* t = Assets::Get().FindTemplate(name);
  if (!t) std::abort();
  return *t;
}

struct Fight {
  // Brutes stand around the player at the origin; throwers around a player at `throwerCentre`
  // (the same one when it is the origin). A `ballSpeed` above 0 replaces the water ball's.
  Fight(int brutes, int throwers, int bodies, Vec3 throwerCentre = {0, 0, 0}, float ballSpeed = 0) {
    GameObject& pools = world.Instantiate(Template("CombatPools"));
    if (ballSpeed > 0) {
      // Before the pool's first frame, so every ball it makes flies at this speed.
      GameObject& ball = world.InstantiateInactive(Template("WaterBall"));
      ball.GetComponent<Bullet>()->_Speed = ballSpeed;
      pools.GetComponentInChildren<ObjectPool::Gun::BulletObjectPoolOptimized>()->bulletTemplate =
          ball.GetComponent<Bullet>();
    }
    GameObject& root = world.CreateGameObject("Arena");
    level = &root.AddComponent<Level>();
    GameObject& enemies = root.CreateChild("Enemies");
    level->EnemyParent = &enemies.transform();
    GameObject& floor = root.CreateChild("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {60, 1, 60};

    GameObject& m = world.CreateGameObject("Manager");
    m.SetActive(false);
    manager = &m.AddComponent<LevelManager>();
    manager->SetEnabled(false);  // the arena is made here, not loaded
    m.SetActive(true);
    manager->_levelHandler = level;
    manager->StartLevel = true;

    Character& player = Spawn("Player", root.transform(), {0, 0, 0}, 0);
    manager->Player = &player;
    if (throwerCentre != Vec3(0, 0, 0)) Spawn("Player", root.transform(), throwerCentre, 0);
    Ring("Brute", brutes, 1.4f, {0, 0, 0}, enemies.transform());
    Ring("Thrower", throwers, 6.0f, throwerCentre, enemies.transform());
    for (int i = 0; i < bodies; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(bodies);
      world.Instantiate(Template("DeadBrute"), {9 * std::cos(a), 0, 9 * std::sin(a)}, math::Euler(0, 40.0f * i, 0),
                        &root.transform());
    }
    // Ten game seconds: pools grown to what the fight needs, bodies at rest, every routine cycling.
    for (int i = 0; i < 600; ++i) world.Step(kFrame);
  }

  Character& Spawn(const char* name, Transform& parent, Vec3 at, float yaw) {
    GameObject& o = world.Instantiate(Template(name), at, math::Euler(0, yaw, 0), &parent);
    // Set before the first frame's start, which fills the hit points.
    o.GetComponent<Character>()->GetAbility<AbilityHealth>()->_maxHP = 1e12f;
    return *o.GetComponent<Character>();
  }
  void Ring(const char* name, int n, float radius, Vec3 centre, Transform& parent) {
    for (int i = 0; i < n; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
      const Vec3 offset{radius * std::cos(a), 0, radius * std::sin(a)};
      // Facing the player at the centre.
      Spawn(name, parent, centre + offset, std::atan2(-offset.x, -offset.z) * 57.29578f);
    }
  }
  int BallsInFlight() const {
    int n = 0;
    for (const auto& b : ObjectPool::Gun::BulletObjectPoolOptimized::Instance(const_cast<World&>(world))->bullets)
      if (b && b->gameObject().activeSelf()) ++n;
    return n;
  }

  std::unique_ptr<PrefStore> store = PrefStore::OpenInMemory();
  PrefsInstallScope scope{*store};
  World world;
  LevelManager* manager = nullptr;
  Level* level = nullptr;
};

void RunFrames(benchmark::State& state, Fight& fight) {
  const auto before = bench::AllocCount();
  int balls = 0;
  for (auto _ : state) {
    fight.world.Step(kFrame);
    balls += fight.BallsInFlight();
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocCount() - before) / frames;
  state.counters["balls_in_flight"] = static_cast<double>(balls) / frames;
}

void BM_CombatFrame(benchmark::State& state) {
  Fight fight(20, 10, 0);
  RunFrames(state, fight);
}
BENCHMARK(BM_CombatFrame)->Unit(benchmark::kMicrosecond);

void BM_Stress(benchmark::State& state) {
  // The throwers' player stands apart, so no brute catches their balls, and the balls are slowed
  // to stay in the air about as long as a throw takes: the pool's hundred are out at once.
  Fight fight(100, 100, 30, {40, 0, 0}, 0.09f);
  RunFrames(state, fight);
}
BENCHMARK(BM_Stress)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
