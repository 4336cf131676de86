// Costs of the physics queries and step in a level-sized scene: 2,000 static boxes and 200 actor
// capsules (kinematic bodies on the "Enemy" layer), plus 10 ragdolls of 11 bodies for the step.
// Every benchmark reports allocs_per_op (heap allocations per iteration; the goal is 0).

#include <benchmark/benchmark.h>

#include <random>

#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "support/alloc_counter.h"

namespace game {
namespace {

// Centred on the origin: x and z are drawn from -50 to 50.
constexpr float kArena = 100;  // metres on a side

// One scene shared by the benchmarks of this file. The fixed seed repeats the same sequence of
// draws from run to run, but the generator goes on from one benchmark to the next, so the points a
// benchmark gets depend on which ones ran before it.
struct Level {
  World world;
  // Bound to world during construction, so it must stay declared after it.
  PhysicsWorld& physics = PhysicsWorld::Of(world);
  std::mt19937 rng{42};

  Level() {
    Log::SetStderrEnabled(false);
    std::uniform_real_distribution<float> u(0, 1);
    const int floor = *ProjectSettings::Get().LayerIndex("Floor");
    const int enemy = *ProjectSettings::Get().LayerIndex("Enemy");
    for (int i = 0; i < 2000; ++i) {
      GameObject& o = world.CreateGameObject("Box");
      // The first 100 boxes go on the floor layer, the other 1,900 on layer 0.
      o.SetLayer(i < 100 ? floor : 0);
      o.transform().SetPosition({u(rng) * kArena - kArena / 2, u(rng) * 2, u(rng) * kArena - kArena / 2});
      o.transform().SetEulerAngles({0, u(rng) * 360, 0});
      // Each side is between 0.5 and 2.5 m.
      o.AddComponent<BoxCollider>().size = {0.5f + u(rng) * 2, 0.5f + u(rng) * 2, 0.5f + u(rng) * 2};
    }
    for (int i = 0; i < 200; ++i) {
      GameObject& o = world.CreateGameObject("Actor");
      o.SetLayer(enemy);
      o.transform().SetPosition({u(rng) * kArena - kArena / 2, 1, u(rng) * kArena - kArena / 2});
      o.AddComponent<Rigidbody>().isKinematic = true;
      auto& c = o.AddComponent<CapsuleCollider>();
      c.radius = 0.4f;
      c.height = 1.8f;
    }
    // One step before any query, so the first step over 2,200 new colliders falls into the setup
    // and not into a measurement.
    physics.StepOnce(0.02f);
  }
  Vec3 RandomPoint(float y) {
    std::uniform_real_distribution<float> u(-kArena / 2, kArena / 2);
    return {u(rng), y, u(rng)};
  }
};

// Built on the first call, in the untimed setup of whichever benchmark runs first, and kept until
// the program ends. A benchmark that adds objects must remove them again, or the later ones
// measure a fuller scene.
Level& SharedLevel() {
  static Level level;
  return level;
}

// Takes the count read just before the loop and divides the growth by the iterations: 500
// allocations in 1,000 iterations give 0.5. Call it before setting other counters, since adding
// one may itself allocate and would be charged to the loop.
void AllocCounter(benchmark::State& state, std::uint64_t before) {
  state.counters["allocs_per_op"] =
      benchmark::Counter(static_cast<double>(bench::AllocCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_Raycast(benchmark::State& state) {
  Level& level = SharedLevel();
  std::vector<std::pair<Vec3, Vec3>> rays;
  for (int i = 0; i < 1024; ++i) {
    // The ends differ by 1 m in height, so the direction never has zero length and each ray slopes
    // down.
    const Vec3 from = level.RandomPoint(1.5f), to = level.RandomPoint(0.5f);
    rays.emplace_back(from, math::Normalized(to - from));
  }
  std::size_t i = 0, hits = 0;
  const auto before = bench::AllocCount();
  for (auto _ : state) {
    // The mask wraps the index (1024 becomes 0) without a division. It works only while the number
    // of rays is a power of two and the mask is one less.
    const auto& [from, dir] = rays[i++ & 1023];
    auto hit = level.physics.Raycast(from, dir, 20);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  AllocCounter(state, before);
  state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

void BM_SphereCast(benchmark::State& state) {
  Level& level = SharedLevel();
  std::vector<std::pair<Vec3, Vec3>> casts;
  for (int i = 0; i < 1024; ++i) {
    // Both ends are at height 1, so the sweeps run level through boxes and actors.
    const Vec3 from = level.RandomPoint(1), to = level.RandomPoint(1);
    casts.emplace_back(from, math::Normalized(to - from));
  }
  std::size_t i = 0;
  const auto before = bench::AllocCount();
  for (auto _ : state) {
    const auto& [from, dir] = casts[i++ & 1023];
    benchmark::DoNotOptimize(level.physics.SphereCast(from, 0.5f, dir, 20));
  }
  AllocCounter(state, before);
}
BENCHMARK(BM_SphereCast)->Unit(benchmark::kMicrosecond);

// Arg 0: the actors' layer only (what the attacks ask); arg 1: every layer.
void BM_OverlapSphere(benchmark::State& state) {
  Level& level = SharedLevel();
  const LayerSet layers = state.range(0) == 0 ? LayerSet::Of({"Enemy"}) : LayerSet::All();
  std::vector<Ref<Collider>> results;
  // Room for all 2,000 boxes and 200 actors, the most one query can find, so its results need not
  // grow the vector inside the measured loop.
  results.reserve(2200);
  std::vector<Vec3> centres;
  for (int i = 0; i < 1024; ++i) centres.push_back(level.RandomPoint(1));
  std::size_t i = 0, found = 0;
  const auto before = bench::AllocCount();
  for (auto _ : state)
    found += static_cast<std::size_t>(level.physics.OverlapSphere(centres[i++ & 1023], 20, layers, results));
  AllocCounter(state, before);
  // The mean number of colliders found, needed to compare the two args: a query over every layer
  // has more to collect.
  state.counters["hits_per_op"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapSphere)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A humanoid of 11 capsule bodies: pelvis, chest, head, upper and lower arms, thighs and shins,
// tied by cone-twist joints (spine, neck, shoulders, hips) and hinges (elbows, knees).
struct Ragdoll {
  GameObject* root = nullptr;
  // Each bone's local pose as built, which the benchmark's reset puts back. The pointers are valid
  // only until the ragdoll's root is destroyed.
  std::vector<std::pair<Transform*, std::pair<Vec3, Quat>>> rest;
};

Ragdoll BuildRagdoll(World& world, Vec3 at) {
  Ragdoll r;
  r.root = &world.CreateGameObject("Ragdoll");
  const int layer = *ProjectSettings::Get().LayerIndex("Ragdoll");
  // worldPos is measured from `at`, not from the parent. The local pose is read after the bone is
  // placed, so it holds the offset from the parent: the chest at 1.35 under the pelvis at 1.0 is
  // stored as 0.35 up.
  auto bone = [&](GameObject* parent, const char* name, Vec3 worldPos, float radius, float length,
                  int axis) -> GameObject& {
    GameObject& o = parent->CreateChild(name);
    o.SetLayer(layer);
    o.transform().SetPosition(at + worldPos);
    o.AddComponent<Rigidbody>().mass = 3;
    auto& c = o.AddComponent<CapsuleCollider>();
    c.radius = radius;
    c.height = length;
    c.direction = axis;
    r.rest.push_back({&o.transform(), {o.transform().localPosition(), o.transform().localRotation()}});
    return o;
  };
  // The anchor is an offset from the child's centre. The elbow, for example, lies at 0.65 - 0.15 =
  // 0.5, midway between the arm centres at 0.35 and 0.65.
  auto joint = [&](GameObject& child, GameObject& parent, Vec3 anchor, bool hinge) {
    Joint* j;
    if (hinge) {
      auto& h = child.AddComponent<HingeJoint>();
      h.useLimits = true;
      h.minAngle = -120;
      h.maxAngle = 0;
      j = &h;
    } else {
      j = &child.AddComponent<ConeTwistJoint>();
    }
    j->connectedBody = parent.GetComponent<Rigidbody>();
    j->anchor = anchor;
  };
  GameObject& pelvis = bone(r.root, "Pelvis", {0, 1.0f, 0}, 0.15f, 0.4f, 0);
  GameObject& chest = bone(&pelvis, "Chest", {0, 1.35f, 0}, 0.17f, 0.5f, 1);
  GameObject& head = bone(&chest, "Head", {0, 1.75f, 0}, 0.12f, 0.24f, 1);
  joint(chest, pelvis, {0, -0.2f, 0}, false);
  joint(head, chest, {0, -0.15f, 0}, false);
  // side mirrors the limbs in x; the arm anchors use -side to point back towards the body.
  for (float side : {-1.0f, 1.0f}) {
    GameObject& upper = bone(&chest, "UpperArm", {side * 0.35f, 1.5f, 0}, 0.06f, 0.3f, 0);
    GameObject& lower = bone(&upper, "LowerArm", {side * 0.65f, 1.5f, 0}, 0.05f, 0.3f, 0);
    joint(upper, chest, {-side * 0.15f, 0, 0}, false);
    joint(lower, upper, {-side * 0.15f, 0, 0}, true);
    GameObject& thigh = bone(&pelvis, "Thigh", {side * 0.12f, 0.65f, 0}, 0.08f, 0.45f, 1);
    GameObject& shin = bone(&thigh, "Shin", {side * 0.12f, 0.22f, 0}, 0.06f, 0.42f, 1);
    joint(thigh, pelvis, {0, 0.22f, 0}, false);
    joint(shin, thigh, {0, 0.21f, 0}, true);
  }
  return r;
}

void BM_StepRagdolls(benchmark::State& state) {
  Level& level = SharedLevel();
  std::vector<Ragdoll> ragdolls;
  // 10, 40 or 160 ragdolls, which is 110, 440 or 1,760 bodies.
  for (int i = 0; i < 10 * state.range(0); ++i) ragdolls.push_back(BuildRagdoll(level.world, level.RandomPoint(3)));
  // Falling, tumbling ragdolls cost the most: every 2 s of simulation they are stood up again.
  auto reset = [&] {
    for (Ragdoll& r : ragdolls) {
      for (auto& [t, pose] : r.rest) t->SetLocalPositionAndRotation(pose.first, pose.second);
      for (Rigidbody* rb : r.root->GetComponentsInChildren<Rigidbody>()) {
        rb->SetVelocity(Vec3(0));
        rb->SetAngularVelocity({0.5f, 0, 0.3f});
      }
    }
  };
  // These steps take in the new bodies and joints untimed; the reset then undoes the fall they
  // caused.
  level.physics.StepOnce(0.02f);
  level.physics.StepOnce(0.02f);
  reset();
  int steps = 0;
  std::uint64_t allocs = 0;
  for (auto _ : state) {
    const auto before = bench::AllocCount();
    level.physics.StepOnce(0.02f);
    // Summed around the step alone, so that allocations made by reset() are left out. AllocCounter
    // would include them.
    allocs += bench::AllocCount() - before;
    // 100 steps of 0.02 s are the 2 s between resets.
    if (++steps % 100 == 0) {
      state.PauseTiming();
      reset();
      state.ResumeTiming();
    }
  }
  state.counters["allocs_per_op"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  // Each ragdoll has 10 joints (spine, neck and four on either side), so Arg(1) should show 100.
  state.counters["joints"] = level.physics.activeJointCount();
  // The level is shared, so the ragdolls must go before the next benchmark. The zero-length frame
  // lets the world carry out the destruction without advancing time.
  for (Ragdoll& r : ragdolls) level.world.Destroy(*r.root);
  level.world.Step(0);
}
// Arg: multiple of 10 ragdolls.
BENCHMARK(BM_StepRagdolls)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game

