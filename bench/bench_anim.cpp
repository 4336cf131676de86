// Animation and particle costs per frame, headless.
//   BM_Animate30/N      30 x N humanoids playing their idle or attack clips (all 16 bones keyed)
//   BM_Particles20x200  20 looping effects holding about 200 particles each

#include <benchmark/benchmark.h>

#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/anim/humanoid_recipe.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/core/log.h"
#include "platform/particles/particle_simulation.h"
#include "platform/particles/particle_system.h"
#include "platform/scene/world.h"

namespace game {
namespace {

// Gives every humanoid bone nine rotation keys spread evenly over the clip, ends included, and one
// position key at its rest offset. For the attack (0.6 s, amplitude 60) key 4 falls at 0.3 s,
// where 60 * sin(1.8) is about 58 on the first axis, while the second stays at 30.
AnimationClip MakeClip(float length, bool loop, float amplitude) {
  AnimationClip clip;
  clip.length = length;
  clip.loop = loop;
  for (const BoneDef& bone : HumanoidSkeleton().bones) {
    BoneTrack t;
    t.bone = bone.name;
    for (int k = 0; k <= 8; ++k) {
      const float time = length * static_cast<float>(k) / 8;
      t.rotation.push_back({time, math::Euler(amplitude * std::sin(time * 6.0f), amplitude * 0.5f, 0)});
    }
    t.position.push_back({0, bone.localPosition});
    clip.tracks.push_back(std::move(t));
  }
  // Both clips carry both events. In the 0.6 s attack they lie at 0.3 s and 0.6 s.
  clip.events = {{length * 0.5f, "AttackMelee"}, {length, "OffCD"}};
  clip.Normalize();
  return clip;
}

// Replays the attack whenever it ends, as the game's end-of-attack event does.
class Relay : public Behaviour {
 public:
  // Needs an Animator on the same object, since the lookup is used without a null check. Every
  // name is reported as handled, AttackMelee included, though only OffCD changes the state.
  bool OnAnimationEvent(std::string_view name) override {
    if (name == "OffCD") gameObject().GetComponent<Animator>()->Play("Idle");
    return true;
  }
};

void BM_Animate30(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  World world;
  const AnimationClip idle = MakeClip(2.0f, true, 5), attack = MakeClip(0.6f, false, 60);
  Mesh body = BuildHumanoidMesh({});
  std::vector<SkinnedMeshRenderer*> skins;
  for (int i = 0; i < 30 * state.range(0); ++i) {
    GameObject& o = world.CreateGameObject("Character");
    // Rows of six, 2 units apart: character 7 stands at (2, 0, 2).
    o.transform().SetPosition({static_cast<float>(i % 6) * 2, 0, static_cast<float>(i / 6) * 2});
    HumanoidSkeleton().Build(o.transform());
    auto& skin = o.AddComponent<SkinnedMeshRenderer>();
    // All characters share this one local mesh and the two clips by pointer, so these must stay in
    // place while frames run.
    skin.sharedMesh = AssetRef<Mesh>(&body, "body");
    skin.BindBones(o.transform());
    skins.push_back(&skin);
    auto& a = o.AddComponent<Animator>();
    a.states = {{"Idle", {const_cast<AnimationClip*>(&idle), "Idle"}, 1, ""},
                {"Attack", {const_cast<AnimationClip*>(&attack), "Attack"}, 1, "Idle"}};
    o.AddComponent<Relay>();
    // Odd characters begin attacking, so half the crowd starts in each clip.
    a.Play(i % 2 ? "Attack" : "Idle");
  }
  auto& system = world.GetService<AnimationSystem>();
  // Kept outside the loop so that storage grown for one skin can serve the next one and later
  // frames.
  std::vector<Mat4> matrices;
  int frame = 0;
  for (auto _ : state) {
    system.Advance(1.0f / 60.0f);
    // The skin matrices the renderer uploads each frame are part of the cost.
    for (SkinnedMeshRenderer* s : skins) s->ComputeSkinMatrices(matrices);
    benchmark::DoNotOptimize(matrices.data());
    // Every third character attacks again each 40 frames, 10 out of 30. That is 0.667 s, longer
    // than the 0.6 s attack, so a clip has time to finish before its restart.
    if (++frame % 40 == 0)
      for (std::size_t i = 0; i < skins.size(); i += 3) skins[i]->gameObject().GetComponent<Animator>()->Play("Attack");
  }
}
// Arg: multiple of 30 humanoids.
BENCHMARK(BM_Animate30)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_Particles20x200(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  World world;
  std::vector<ParticleSystem*> systems;
  for (int i = 0; i < 20; ++i) {
    GameObject& o = world.CreateGameObject("Effect");
    o.transform().SetPosition({static_cast<float>(i), 0, 0});
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.rateOverTime = 200;  // × 1 s of life: about 200 live
    ps.startLifetime = {0.8f, 1.2f};
    ps.startSpeed = {1, 3};
    ps.startColor = {{1, 0.8f, 0.2f, 1}, {1, 1, 1, 1}};
    ps.gravityModifier = 0.5f;
    // Alternating spaces puts ten effects on each simulation path.
    ps.simulationSpace = i % 2 ? SimulationSpace::World : SimulationSpace::Local;
    ps.colorOverLifetime = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
    ps.sizeOverLifetime = AnimationCurve::Linear(0, 1, 1, 0);
    systems.push_back(&ps);
  }
  auto& sim = world.GetService<ParticleSimulation>();
  // 120 steps are 2 s, beyond the longest life of 1.2 s, so by then particles die about as fast as
  // they are born.
  for (int i = 0; i < 120; ++i) sim.Simulate(1.0f / 60.0f);  // warm up to the steady count
  std::vector<ParticleQuadVertex> quads;
  // Room for 400 particles per effect at four vertices each, twice the expected count. Clearing
  // the vector keeps this capacity, so the timed appends need not grow it.
  quads.reserve(20 * 400 * 4);
  std::size_t live = 0;
  for (auto _ : state) {
    sim.Simulate(1.0f / 60.0f);
    // Building the camera-facing quads is the CPU half of drawing them.
    quads.clear();
    for (ParticleSystem* ps : systems) ps->AppendQuads({1, 0, 0}, {0, 1, 0}, quads);
    // Four vertices make one particle; the counter reports the last frame's number.
    live = quads.size() / 4;
    benchmark::DoNotOptimize(quads.data());
  }
  state.counters["particles"] = static_cast<double>(live);
}
BENCHMARK(BM_Particles20x200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game

