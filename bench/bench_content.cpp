// Content loading and instantiation.
//   BM_LoadAllAssets        everything under the game's assets/ folder (project, meshes, templates, levels)
//   BM_InstantiateLevel200  one copy of a level template of 200 objects, each with a component
//                           holding a ref inside the level (remapped on copy)

#include <benchmark/benchmark.h>

#include "platform/assets/content.h"
#include "platform/assets/hierarchy_loader.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace game {
namespace {

// The names given in Fields must match the keys that MakeLevel200 writes into its JSON.
class BenchMover : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override {
    v("speed", speed);
    v("target", target);
    v("points", points);
  }
  float speed = 1;
  Ref<GameObject> target;
  std::vector<Vec3> points;
};

// One Assets object is loaded again on each iteration, so only the first pass starts from an empty
// one.
void BM_LoadAllAssets(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  Assets assets;
  for (auto _ : state) {
    const bool ok = assets.LoadAll(GAME_SOURCE_ASSETS_DIR);
    benchmark::DoNotOptimize(ok);
  }
  state.counters["assets"] =
      static_cast<double>(assets.Count("mesh") + assets.Count("material") + assets.Count("sprite") +
                          assets.Count("template") + assets.Count("level"));
  // The switch is shared by the whole process, so it is turned back on for benchmarks that run
  // later.
  Log::SetStderrEnabled(true);
}
BENCHMARK(BM_LoadAllAssets)->Unit(benchmark::kMillisecond);

// Builds the level in memory, so no file is read; the path only labels the load. The type is
// registered first because the JSON refers to it by name. All 200 movers target Obj0, the first
// child, which therefore targets itself.
std::unique_ptr<GameObject> MakeLevel200(Assets& assets) {
  ComponentTypes::Register<BenchMover>("BenchMover");
  Json level = {{"name", "Level200"}, {"children", Json::array()}};
  for (int i = 0; i < 200; ++i)
    level["children"].push_back(
        {{"name", "Obj" + std::to_string(i)},
         {"position", {i, 0, 0}},
         {"rotation", {0, i, 0}},
         {"components", {{{"type", "BenchMover"}, {"speed", i}, {"target", "@Obj0"}, {"points", {{0, 0, 0}}}}}}});
  AssetLoadContext context(assets, assets.errors(), "levels/Level200.json");
  return LoadHierarchy(level, context, "Level200");
}

void BM_InstantiateLevel200(benchmark::State& state) {
  Assets assets;
  auto level = MakeLevel200(assets);
  World world;
  for (auto _ : state) {
    GameObject& copy = world.Instantiate(*level);
    benchmark::DoNotOptimize(&copy);
    state.PauseTiming();
    // Removing the copy and running a zero-length step happen with the clock stopped, so only
    // Instantiate is timed and copies do not pile up.
    world.Destroy(copy);
    world.Step(0.0f);
    state.ResumeTiming();
  }
  // Counts objects rather than levels, so the reported rate is objects per second.
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_InstantiateLevel200)->Unit(benchmark::kMicrosecond);

// The time covers building the JSON as well as loading it, and also freeing the level, which goes
// out of scope inside the loop.
void BM_LoadLevel200(benchmark::State& state) {
  Assets assets;
  for (auto _ : state) {
    auto level = MakeLevel200(assets);
    benchmark::DoNotOptimize(level.get());
  }
}
BENCHMARK(BM_LoadLevel200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game

