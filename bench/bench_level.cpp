// Level flow and aim costs.
//   BM_SetLevel   — one level change: SetLevel of a 40-object level with 10 enemies, then the frame
//                   in which it happens, whose end destroys the old copy. Goal: under 2 ms, so a
//                   level change never drops a frame.
//   BM_AimFrame   — one frame with the pointer held (floor ray, marker placement, downward re-cast,
//                   coin sweep) on a level with 50 coins; BM_IdleFrame is the same frame without
//                   the pointer, for the aim's share.

#include <benchmark/benchmark.h>

#include <string>

#include "level/level_fixture.h"
#include "platform/core/log.h"
#include "support/alloc_counter.h"

namespace game {
namespace {

using test::LevelField;

// root, start, enemy parent, 10 enemies with a body each, exit, floor, `coins` coins: 25 + coins objects.
Level& AddBenchLevel(LevelField& f, const std::string& name, int coins) {
  Level& level = f.AddLevelTemplate(name, {.enemies = 0});
  GameObject& root = level.gameObject();
  GameObject& enemies = level.EnemyParent->gameObject();
  for (int i = 0; i < 10; ++i) {
    GameObject& e = enemies.CreateChild("Enemy" + std::to_string(i));
    e.SetTag("Enemy");
    e.SetLayer(*ProjectSettings::Get().LayerIndex("Enemy"));
    e.transform().SetPosition({-9.0f + 2.0f * i, 0, 10});
    e.AddComponent<Character>();
    auto& health = e.AddComponent<AbilityHealth>();
    health._maxHP = 40;
    health.Visual = &e.CreateChild("Body");
    e.AddComponent<AbilityAnimate>();
    e.AddComponent<CapsuleCollider>().center = {0, 1, 0};
    auto& body = e.AddComponent<Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
  }
  GameObject& floor = root.CreateChild("Floor");
  floor.SetLayer(*ProjectSettings::Get().LayerIndex("Floor"));
  floor.AddComponent<BoxCollider>().size = {40, 0.2f, 40};
  for (int i = 0; i < coins; ++i) {
    GameObject& c = root.CreateChild("Coin" + std::to_string(i));
    c.SetLayer(*ProjectSettings::Get().LayerIndex("Money"));
    // Rows off the aimed path, so every frame's sweep meets them without taking them.
    c.transform().SetPosition({-12.0f + 0.5f * (i % 50), 0.5f, -8.0f - 2.0f * (i / 50)});
    c.AddComponent<SphereCollider>().radius = 0.3f;
    c.AddComponent<Money>();
  }
  return level;
}

void BM_SetLevel(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  LevelField f;
  Level& a = AddBenchLevel(f, "A", 15);
  Level& b = AddBenchLevel(f, "B", 15);
  LevelManager& m = f.MakeManager({&a, &b});
  f.Step(2);
  int id = 0;
  for (auto _ : state) {
    id = 1 - id;
    m.SetLevel(id);
    f.Step();
  }
  if (f.world.rootCount() > 20) state.SkipWithError("old level copies were not destroyed");
  state.counters["objects"] = 40;
}

struct AimScene {
  explicit AimScene(bool held) {
    Log::SetStderrEnabled(false);
    Level& level = AddBenchLevel(f, "Coins", 50);
    f.MakeManager({&level});
    f.Step(2);
    if (!held) return;
    f.Press({0, 0, 3});
    f.Step(3);  // the marker exists from now on
  }
  LevelField f;
};

void RunFrames(benchmark::State& state, bool held) {
  AimScene scene(held);
  if (held && (!scene.f.teleport->_tpHandler || scene.f.world.time.timeScale != scene.f.teleport->TimeScale)) {
    state.SkipWithError("not aiming");
    return;
  }
  const auto before = bench::AllocCount();
  for (auto _ : state) scene.f.Step();
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(bench::AllocCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_AimFrame(benchmark::State& state) { RunFrames(state, true); }
void BM_IdleFrame(benchmark::State& state) { RunFrames(state, false); }

BENCHMARK(BM_SetLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AimFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
