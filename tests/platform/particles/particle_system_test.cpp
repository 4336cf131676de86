/*
 * Particle systems are run inside a small test world and checked by counting, reading and moving
 * their particles. Most tests build on AddBurst, which gives an exact number of particles with one
 * fixed lifetime, so counts can be worked out from the time stepped. A system is configured first
 * and emits once the world steps, or at once through Emit. GetParticles then copies the live
 * particles out for inspection, and changes to such a copy reach the system only through
 * SetParticles.
 */
#include "platform/particles/particle_system.h"

#include <gtest/gtest.h>

#include "platform/particles/particle_simulation.h"
#include "support/test_world.h"

namespace game {
namespace {

using test::TestWorld;

// A one-shot burst: no rate, `count` particles at once, each living `life` seconds.
ParticleSystem& AddBurst(GameObject& o, int count, float life, bool play = true) {
  auto& ps = o.AddComponent<ParticleSystem>();
  ps.looping = false;
  ps.duration = 0.2f;
  // With no steady rate, the burst at time 0 is the sole source, so the count is exact and not
  // subject to rounding over the frames.
  ps.rateOverTime = 0;
  ps.bursts = {{0, count}};
  ps.startLifetime = FloatRange::Of(life);
  ps.playOnEnable = play;
  // The component was added before these fields were set, so play is started here, once they hold
  // their final values. A caller passing false gets a configured system that has not been started.
  if (play) ps.Play(false);
  return ps;
}

TEST(ParticleSystem, AliveUntilEveryParticleOfItAndItsChildrenIsGone) {
  TestWorld tw;
  GameObject& root = tw.world.CreateGameObject("Hit");
  auto& splash = AddBurst(root, 20, 0.5f);
  auto& mist = AddBurst(root.CreateChild("Mist"), 5, 1.5f);
  tw.Step();
  EXPECT_EQ(splash.particleCount(), 20);
  EXPECT_EQ(mist.particleCount(), 5);
  // 0.6 s outlasts the splash's 0.5 s of life but not the mist's 1.5 s, and it is also past the
  // 0.2 s duration, so the splash has stopped emitting.
  tw.StepSeconds(0.6f);
  EXPECT_EQ(splash.particleCount(), 0);
  EXPECT_FALSE(splash.isEmitting());
  EXPECT_FALSE(splash.IsAlive(false));
  EXPECT_TRUE(splash.IsAlive(true));  // the child still has particles
  // More than 1.6 s have now passed in all, beyond the mist's 1.5 s.
  tw.StepSeconds(1.0f);
  EXPECT_FALSE(splash.IsAlive(true));
  EXPECT_FALSE(mist.isPlaying());
}

TEST(ParticleSystem, LoopingSystemLivesUntilStoppedAndItsParticlesPlayOut) {
  TestWorld tw;
  // `looping` is left at its default, which the test relies on: the system must still be emitting
  // after 3 s.
  auto& ps = tw.world.CreateGameObject("Sparkles").AddComponent<ParticleSystem>();
  ps.rateOverTime = 20;
  ps.startLifetime = FloatRange::Of(0.5f);
  tw.StepSeconds(3);
  EXPECT_TRUE(ps.IsAlive());
  EXPECT_NEAR(ps.particleCount(), 10, 1);  // 20 per second × 0.5 s of life
  // Stop ends the emission but keeps the living particles, so the system counts as alive until the
  // youngest has used up its 0.5 s.
  ps.Stop();
  EXPECT_TRUE(ps.IsAlive());
  tw.StepSeconds(0.6f);
  EXPECT_FALSE(ps.IsAlive());
}

TEST(ParticleSystem, EmissionAndAgeingFollowGameTime) {
  TestWorld tw;
  tw.world.time.timeScale = 0.25f;
  auto& ps = tw.world.CreateGameObject("Rain").AddComponent<ParticleSystem>();
  ps.rateOverTime = 100;
  // A life of 10 s means none die during the test, so the count equals the number emitted: 100 per
  // second × 0.5 s = 50. The 5 s duration keeps time() inside its first cycle.
  ps.startLifetime = FloatRange::Of(10);
  ps.duration = 5;
  tw.StepSeconds(2);  // 0.5 s of game time
  EXPECT_NEAR(ps.particleCount(), 50, 2);
  EXPECT_NEAR(ps.time(), 0.5f, 0.02f);
}

TEST(ParticleSystem, BurstsRepeatEveryCycleOfALoopingSystem) {
  TestWorld tw;
  auto& ps = tw.world.CreateGameObject("Pulse").AddComponent<ParticleSystem>();
  ps.rateOverTime = 0;
  ps.duration = 0.5f;
  ps.bursts = {{0, 3}, {0.25f, 2}};
  // Nothing may die or be held back by the particle limit, so that the final count is the sum of
  // all bursts. They fall at 0, 0.25, 0.5, 0.75 and 1.0 s; the next would be at 1.25 s.
  ps.startLifetime = FloatRange::Of(100);
  ps.maxParticles = 1000;
  tw.StepSeconds(1.2f);  // cycles starting at 0, 0.5 and 1.0; the 0.25 burst of the third not yet
  EXPECT_EQ(ps.particleCount(), 3 + 2 + 3 + 2 + 3);
}

TEST(ParticleSystem, GravityAndSimulationSpace) {
  TestWorld tw;
  GameObject& a = tw.world.CreateGameObject("World");
  GameObject& b = tw.world.CreateGameObject("Local");
  auto& world = AddBurst(a, 1, 10);
  auto& local = AddBurst(b, 1, 10);
  // These changes still apply to the burst, because its particle is not born until the first step.
  // Zero speed and zero radius put it at the emitter's origin, at rest, leaving gravity as the one
  // thing that moves it.
  for (ParticleSystem* ps : {&world, &local}) {
    ps->startSpeed = FloatRange::Of(0);
    ps->shapeRadius = 0;
    ps->gravityModifier = 1;
  }
  world.simulationSpace = SimulationSpace::World;
  // The particles must be born before the objects move, or both would start at x = 10 and the two
  // spaces could not be told apart.
  tw.Step();
  a.transform().SetPosition({10, 0, 0});
  b.transform().SetPosition({10, 0, 0});
  tw.StepSeconds(1);
  Particle p[1];
  ASSERT_EQ(world.GetParticles(p), 1);
  EXPECT_NEAR(p[0].velocity.y, -9.81f, 0.1f);
  EXPECT_NEAR(world.WorldPosition(p[0]).x, 0, 1e-4f);  // left behind where it was born
  ASSERT_EQ(local.GetParticles(p), 1);
  EXPECT_NEAR(local.WorldPosition(p[0]).x, 10, 1e-4f);  // carried along with its emitter
  // One second of free fall is about 9.81 / 2 = 4.9 units, so -4 leaves room for the step size.
  EXPECT_LT(local.WorldPosition(p[0]).y, -4);
}

TEST(ParticleSystem, SetParticlesReplacesTheLiveOnesAndDropsTheDead) {
  TestWorld tw;
  auto& ps = AddBurst(tw.world.CreateGameObject("Coins"), 4, 5);
  tw.Step();
  std::vector<Particle> buf(static_cast<std::size_t>(ps.particleCount()));
  ASSERT_EQ(ps.GetParticles(buf), 4);
  for (Particle& p : buf) p.velocity = {0, 0, 1};
  // A particle with no lifetime left is dropped when the buffer is handed back, so 4 become 3.
  buf[1].remainingLifetime = 0;
  ps.SetParticles(buf);
  EXPECT_EQ(ps.particleCount(), 3);
  // buf[0] survives and must still come first after the dead one is removed, since the comparison
  // below reads the same index again. At 1 unit per second, one step of 0.1 s moves it 0.1.
  const Vec3 before = buf[0].position;
  tw.Step(1, 0.1f);
  ASSERT_EQ(ps.GetParticles(buf), 3);
  EXPECT_NEAR(buf[0].position.z - before.z, 0.1f, 1e-4f);
  // A buffer smaller than the live count gets what fits.
  Particle one[1];
  EXPECT_EQ(ps.GetParticles(one), 1);
}

TEST(ParticleSystem, ColourAndSizeOverLifetime) {
  TestWorld tw;
  auto& ps = AddBurst(tw.world.CreateGameObject("Fade"), 1, 1);
  ps.startColor = ColorRange::Of({1, 0.5f, 1, 1});
  ps.startSize = FloatRange::Of(2);
  ps.colorOverLifetime = {{0, {1, 1, 1, 1}}, {1, {1, 1, 0, 0}}};
  ps.sizeOverLifetime = AnimationCurve::Linear(0, 1, 1, 0);
  tw.Step();
  Particle p[1];
  ASSERT_EQ(ps.GetParticles(p), 1);
  // Half of the 1 s lifetime is left, so both curves are read at 0.5. Green is 0.5 × 1, blue and
  // alpha are 1 × 0.5, and the size is 2 × 0.5 = 1. Only the local copy is changed; the colour and
  // size are worked out from the particle passed in.
  p[0].remainingLifetime = 0.5f;
  const Rgba c = ps.CurrentColor(p[0]);
  EXPECT_NEAR(c.g, 0.5f, 1e-5f);
  EXPECT_NEAR(c.b, 0.5f, 1e-5f);
  EXPECT_NEAR(c.a, 0.5f, 1e-5f);
  EXPECT_NEAR(ps.CurrentSize(p[0]), 1.0f, 1e-5f);
}

TEST(ParticleSystem, ShapesKeepToTheirBounds) {
  TestWorld tw;
  auto& sphere = AddBurst(tw.world.CreateGameObject("Sphere"), 200, 10);
  sphere.shape = ParticleShape::Sphere;
  sphere.shapeRadius = 0.5f;
  auto& cone = AddBurst(tw.world.CreateGameObject("Cone"), 200, 10);
  cone.coneAngle = 20;
  cone.shapeRadius = 0.3f;
  // Emit makes its particles without a step, so positions are read as they were at birth, before
  // any speed could carry them out of the shape.
  sphere.Emit(200);
  cone.Emit(200);
  std::vector<Particle> buf(400);
  const int ns = sphere.GetParticles(buf);
  for (int i = 0; i < ns; ++i) EXPECT_LE(glm::length(buf[static_cast<std::size_t>(i)].position), 0.5f + 1e-4f);
  const int nc = cone.GetParticles(buf);
  for (int i = 0; i < nc; ++i) {
    const Particle& p = buf[static_cast<std::size_t>(i)];
    // The cone opens along +z from a disc in the xy plane. A direction within 20 degrees of that
    // axis has a z of at least cos 20°, about 0.94.
    EXPECT_LE(glm::length(Vec2(p.position.x, p.position.y)), 0.3f + 1e-4f);
    EXPECT_GE(glm::normalize(p.velocity).z, std::cos(glm::radians(20.0f)) - 1e-4f);
  }
}

TEST(ParticleSystem, DeactivationClearsAndReactivationPlaysAfresh) {
  TestWorld tw;
  GameObject& o = tw.world.CreateGameObject("Splash");
  auto& ps = AddBurst(o, 8, 5);
  tw.Step();
  o.SetActive(false);
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_FALSE(ps.IsAlive());
  // Steps while inactive must leave nothing behind: after reactivation the count is 8, one fresh
  // burst.
  tw.Step(10);
  o.SetActive(true);
  EXPECT_TRUE(ps.isEmitting());
  tw.Step();
  EXPECT_EQ(ps.particleCount(), 8);
  // Going inactive and back must not enter the same system in the simulation twice.
  EXPECT_EQ(tw.world.GetService<ParticleSimulation>().systemCount(), 1u);
}

TEST(ParticleSystem, CopiesStartStoppedWithTheirOwnParticles) {
  TestWorld tw;
  auto tmpl = GameObject::CreateDetached("Effect");
  auto& t = AddBurst(*tmpl, 6, 5, false);
  // Set after AddBurst so that the template itself is never started, while copies begin to play
  // once they are in the world.
  t.playOnEnable = true;
  GameObject& a = tw.world.Instantiate(*tmpl);
  tw.Step();
  // `a` has 6 live particles at this point; had they been copied along, `b` would show 12 after
  // its own burst.
  GameObject& b = tw.world.Instantiate(a);
  tw.Step();
  EXPECT_EQ(a.GetComponent<ParticleSystem>()->particleCount(), 6);
  EXPECT_EQ(b.GetComponent<ParticleSystem>()->particleCount(), 6);  // its own burst, not a's copied
  EXPECT_EQ(t.particleCount(), 0);
}

TEST(ParticleSystem, QuadsFaceTheCamera) {
  TestWorld tw;
  auto& ps = AddBurst(tw.world.CreateGameObject("Dot"), 1, 5);
  ps.startSpeed = FloatRange::Of(0);
  ps.shapeRadius = 0;
  ps.startSize = FloatRange::Of(2);
  tw.Step();
  std::vector<ParticleQuadVertex> quads;
  // The first two arguments are the camera's right and up directions. A size of 2 reaches 1 unit
  // each way from the centre, here the origin, so the corners run from (-1, -1) to (1, 1). Vertex
  // 0 is the lower left, 2 the upper right and 3 the upper left.
  ps.AppendQuads({1, 0, 0}, {0, 1, 0}, quads);
  ASSERT_EQ(quads.size(), 4u);
  EXPECT_EQ(quads[0].position, Vec3(-1, -1, 0));
  EXPECT_EQ(quads[2].position, Vec3(1, 1, 0));
  EXPECT_EQ(quads[3].uv, Vec2(0, 1));
}

}  // namespace
}  // namespace game
