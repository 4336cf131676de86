// Unit framework costs: ability lookups by exact class, by interface (after the first), recorded
// misses, and the passive system's frame with 1,000 active passive abilities.
// Counters: allocs_per_iter must be 0 for the lookups and the passive frame (its snapshot buffer
// is reused).

#include <benchmark/benchmark.h>

#include "framework/ability.h"
#include "framework/i_passive_ability.h"
#include "framework/passive_system.h"
#include "framework/unit.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "support/alloc_counter.h"

namespace game {
namespace {

class BenchUnit : public Unit<BenchUnit> {};
// Not an ability itself: a lookup by this type can succeed only through Health, which derives from
// it.
class IHealthLike {
 public:
  virtual ~IHealthLike() = default;
};
// No class here derives from it, so a lookup by it has nothing to find.
class INeverThere {
 public:
  virtual ~INeverThere() = default;
};
// Each N makes a separate class, so the unit carries five different abilities besides the one
// looked up.
template <int N>
class Filler : public Ability<BenchUnit> {};
class Health : public Ability<BenchUnit>, public IHealthLike {};
class Passive : public Ability<BenchUnit>, public IPassiveAbility {
 public:
  void PassiveAct() override { ++acts; }
  int acts = 0;
};

struct Scene {
  Scene() {
    Log::SetStderrEnabled(false);
    GameObject& root = world.CreateGameObject("unit");
    // Built inactive and switched on once, so the unit comes alive with its abilities already in
    // place.
    root.SetActive(false);
    unit = &root.AddComponent<BenchUnit>();
    root.AddComponent<Filler<0>>();
    root.AddComponent<Filler<1>>();
    root.CreateChild("a").AddComponent<Filler<2>>();
    root.CreateChild("b").AddComponent<Filler<3>>();
    root.CreateChild("c").AddComponent<Filler<4>>();
    root.CreateChild("d").AddComponent<Health>();
    root.SetActive(true);
    world.Step(1.0f / 60);
  }
  World world;
  // Owned by world, and valid as long as it.
  BenchUnit* unit;
};

template <class T>
void RunLookup(benchmark::State& state) {
  Scene scene;
  // Done before the allocation count is read, so whatever the first lookup stores for T, a miss
  // included, is not charged to the loop.
  benchmark::DoNotOptimize(scene.unit->GetAbility<T>());  // the first lookup may scan
  const auto before = bench::AllocCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.unit->GetAbility<T>());
    // Makes the compiler assume memory has changed, so it cannot reuse the previous lookup's
    // answer.
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(bench::AllocCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_GetAbilityExact(benchmark::State& state) { RunLookup<Health>(state); }
void BM_GetAbilityBase(benchmark::State& state) { RunLookup<IHealthLike>(state); }
void BM_GetAbilityMiss(benchmark::State& state) { RunLookup<INeverThere>(state); }

void BM_PassiveSystem1000(benchmark::State& state) {
  World world;
  Log::SetStderrEnabled(false);
  PassiveSystem::Install(world);
  world.NotifySceneLoaded();
  GameObject& root = world.CreateGameObject("unit");
  root.SetActive(false);
  root.AddComponent<BenchUnit>();
  for (int i = 0; i < 1000; ++i) root.CreateChild("p").AddComponent<Passive>();
  root.SetActive(true);
  world.Step(1.0f / 60);
  world.Step(1.0f / 60);
  PassiveSystem* system = world.FindObjectOfType<PassiveSystem>();
  // Without this check, a system with no active abilities would pass for a very fast one.
  if (!system || system->activeCount() != 1000) {
    state.SkipWithError("passive abilities not active");
    return;
  }
  // One pass outside the measurement lets the snapshot buffer grow to 1,000 entries.
  system->Update();
  const auto before = bench::AllocCount();
  // Update is called directly, not through world.Step, so an iteration is 1,000 PassiveAct calls
  // plus the system's own work and nothing else of the frame.
  for (auto _ : state) system->Update();
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(bench::AllocCount() - before), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_GetAbilityExact);
BENCHMARK(BM_GetAbilityBase);
BENCHMARK(BM_GetAbilityMiss);
BENCHMARK(BM_PassiveSystem1000);

}  // namespace
}  // namespace game

