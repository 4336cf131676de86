// Costs of the scene core: per-frame behaviour calls, handle dereference, instantiation and a
// steady frame's allocations.

#include <benchmark/benchmark.h>

#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "support/alloc_counter.h"

namespace game {
namespace {

class Empty : public Behaviour {
 public:
  // The barrier keeps the compiler from treating the body as empty.
  void Update() override { benchmark::ClobberMemory(); }
};

// Two endless routines for the steady frame: Tick resumes every frame, while Sleep waits 0.05 s,
// about three frames at 60 Hz.
class Ticker : public Behaviour {
 public:
  Routine Tick() {
    for (;;) {
      ++ticks;
      co_await NextFrame();
    }
  }
  Routine Sleep() {
    for (;;) co_await Wait(0.05f);
  }
  int ticks = 0;
};

// Arg: multiple of 10,000 behaviours (1, 4, 16: how the frame scales with the count).
void BM_BehaviourUpdate(benchmark::State& state) {
  World world;
  const int count = 10000 * static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) world.CreateGameObject("B").AddComponent<Empty>();
  // The first frame of the new objects stays out of the timing.
  world.Step(1 / 60.f);
  for (auto _ : state) world.Step(1 / 60.f);
  // Inverting the rate gives time per behaviour, in seconds: 10,000 updates in 50 µs come out as
  // 5e-9, that is 5 ns.
  state.counters["ns_per_behaviour"] = benchmark::Counter(count * static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BehaviourUpdate)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

// The baseline for BM_BehaviourUpdate with Arg(1): the same 10,000 updates called from a plain
// list, so the difference is what the world's frame adds.
void BM_PlainVirtualCalls(benchmark::State& state) {
  World world;
  std::vector<Behaviour*> list;
  for (int i = 0; i < 10000; ++i) list.push_back(&world.CreateGameObject("B").AddComponent<Empty>());
  for (auto _ : state)
    for (Behaviour* b : list) b->Update();
  state.counters["ns_per_behaviour"] =
      benchmark::Counter(10000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainVirtualCalls)->Unit(benchmark::kMicrosecond);

void BM_RefDeref(benchmark::State& state) {
  World world;
  std::vector<Ref<Transform>> refs;
  for (int i = 0; i < 1000; ++i) refs.emplace_back(&world.CreateGameObject("R").transform());
  for (auto _ : state)
    for (const auto& r : refs) benchmark::DoNotOptimize(r.get());
  state.SetItemsProcessed(state.iterations() * 1000);
  state.counters["ns_per_deref"] =
      benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefDeref);

class Holder : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override { v("a", a); v("b", b); v("speed", speed); }
  Ref<GameObject> a;
  Ref<Transform> b;
  float speed = 1;
};

void BM_Instantiate50(benchmark::State& state) {
  World world;
  auto templ = GameObject::CreateDetached("T");
  std::vector<GameObject*> nodes{templ.get()};
  // Node i hangs under node i / 3, which always exists already: 1 and 2 under the root, 3 to 5
  // under node 1, and 49 under 16.
  for (int i = 1; i < 50; ++i) nodes.push_back(&nodes[static_cast<std::size_t>(i / 3)]->CreateChild("N"));
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      Holder& h = nodes[i]->AddComponent<Holder>();
      // The modulo keeps every reference inside the template. For i = 10 and c = 2, a is node 72 %
      // 50 = 22 and b is the transform of node 30.
      h.a = nodes[(i * 7 + static_cast<std::size_t>(c)) % nodes.size()];
      h.b = &nodes[(i * 3) % nodes.size()]->transform();
    }
  }
  for (auto _ : state) {
    GameObject& copy = world.Instantiate(*templ);
    benchmark::DoNotOptimize(&copy);
    // Each copy is destroyed and the frame run off the clock, so copies do not pile up and only
    // Instantiate is timed.
    state.PauseTiming();
    world.Destroy(copy);
    world.Step(1 / 60.f);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Instantiate50)->Unit(benchmark::kMicrosecond);

void BM_SteadyFrame(benchmark::State& state) {
  World world;
  for (int i = 0; i < 10000; ++i) world.CreateGameObject("B").AddComponent<Empty>();
  for (int i = 0; i < 100; ++i) {
    Ticker& t = world.CreateGameObject("T").AddComponent<Ticker>();
    // Odd ones tick and even ones sleep, 50 of each.
    t.StartRoutine(i % 2 ? t.Tick() : t.Sleep());
  }
  // Ten frames last about 0.17 s, long enough for the sleeping routines to have woken before
  // counting starts.
  for (int i = 0; i < 10; ++i) world.Step(1 / 60.f);
  const auto before = bench::AllocCount();
  std::int64_t frames = 0;
  for (auto _ : state) {
    world.Step(1 / 60.f);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocCount() - before) / static_cast<double>(std::max<std::int64_t>(frames, 1));
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
