// The small effect and plumbing behaviours that need only the scene.

#include <gtest/gtest.h>

#include "fx/fix_animation_position.h"
#include "fx/object_transform_copy.h"
#include "fx/simple_item_changer.h"
#include "fx/spawn_on_destruct.h"
#include "support/test_world.h"

namespace game {
namespace {

using test::TestWorld;

// Checks small scene behaviours one at a time: a test builds a world, adds the behaviour, sets its
// fields and then steps frames, so that starting sees the finished setup. The item changer runs
// from a table of cases, while the other behaviours have one test each. Results are read from the
// scene itself, such as active flags, transforms, root counts and velocities. The later groups
// also need the instance pool, physics or particles.
struct ChangeCase {
  int items, start, direction, expected;
};
// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of ChangeCase; without it a failure would show the raw bytes of the case.
void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.items << " items, from " << c.start << " by " << c.direction << ": " << c.expected;
}
// Test names may hold only letters, digits and underscores, so the sign becomes a word: {4, 0, -1,
// 3} gives "4Items_From0_Back1". The expected index is not part of the name, so two cases with the
// same items, start and direction would clash.
std::string ChangeCaseName(const testing::TestParamInfo<ChangeCase>& info) {
  const ChangeCase& c = info.param;
  const std::string by = c.direction < 0 ? "Back" + std::to_string(-c.direction) : "On" + std::to_string(c.direction);
  return std::to_string(c.items) + "Items_From" + std::to_string(c.start) + "_" + by;
}

class SimpleItemChangerWrap : public testing::TestWithParam<ChangeCase> {};

TEST_P(SimpleItemChangerWrap, ShowsExactlyTheExpectedItem) {
  const ChangeCase c = GetParam();
  TestWorld t;
  GameObject& root = t.world.CreateGameObject("Changer");
  auto& changer = root.AddComponent<SimpleItemChanger>();
  for (int i = 0; i < c.items; ++i) {
    GameObject& item = t.world.CreateGameObject("Item" + std::to_string(i));
    // Items begin hidden, so one that is active after the first step was shown by the changer.
    item.SetActive(false);
    changer.items.push_back(&item);
  }
  changer._selectedItemIndex = c.start;
  t.Step();  // Start shows the selected item
  ASSERT_TRUE(changer.items[static_cast<std::size_t>(c.start)]->activeSelf());
  changer.ChangeItem(c.direction);
  EXPECT_EQ(changer._selectedItemIndex, c.expected);
  // Every item is checked, which also catches an old item left visible. With a single item the old
  // and the new one are the same, and it must end up active.
  for (int i = 0; i < c.items; ++i) EXPECT_EQ(changer.items[static_cast<std::size_t>(i)]->activeSelf(), i == c.expected) << i;
}

// Running past an end goes to the opposite end and does not carry the remainder: 2 + 3 of 4 items
// gives 0 where a modulo would give 1, and 1 - 3 gives 3 where a modulo would give 2.
INSTANTIATE_TEST_SUITE_P(Fx, SimpleItemChangerWrap,
                         testing::Values(ChangeCase{4, 0, 1, 1}, ChangeCase{4, 3, 1, 0}, ChangeCase{4, 0, -1, 3},
                                         ChangeCase{4, 2, 3, 0},   // overshoots by more than one: first
                                         ChangeCase{4, 1, -3, 3},  // undershoots by more than one: last
                                         ChangeCase{1, 0, 1, 0}),
                         ChangeCaseName);

TEST(SpawnOnDestruct, SpawnsOneCopyWhereItWasExceptWhileQuitting) {
  // The template is detached, so it does not count among the world's roots, and it is declared
  // before the world so that it outlives it.
  auto fx = GameObject::CreateDetached("Splash");
  // The turn is there to be dropped: a copy that kept the 45 degrees would have a forward z of
  // about 0.71, not 1.
  fx->transform().SetLocalRotation(math::Euler(0, 45, 0));
  TestWorld t;
  GameObject& a = t.world.CreateGameObject("A");
  a.transform().SetPosition({3, 0, 4});
  a.AddComponent<SpawnOnDestruct>().fxDestruct = fx.get();
  t.world.Destroy(a);
  t.Step();
  // A is gone after the step, so the one root left is the copy.
  ASSERT_EQ(t.world.rootCount(), 1u);
  GameObject& spawned = t.world.root(0);
  EXPECT_EQ(spawned.name(), "Splash");
  EXPECT_EQ(spawned.transform().position(), Vec3(3, 0, 4));
  EXPECT_NEAR(spawned.transform().forward().z, 1, 1e-6) << "spawned with no rotation";

  GameObject& b = t.world.CreateGameObject("B");
  b.AddComponent<SpawnOnDestruct>().fxDestruct = fx.get();
  t.world.Quit();
  EXPECT_EQ(t.world.rootCount(), 0u) << "nothing spawned during quit";
}

TEST(ObjectTransformCopy, CopiesOnlyTheChosenAxesRotationAndScale) {
  TestWorld t;
  GameObject& src = t.world.CreateGameObject("Src");
  src.transform().SetPosition({1, 2, 3});
  src.transform().SetRotation(math::Euler(0, 90, 0));
  src.transform().SetLocalScale({2, 2, 2});
  GameObject& o = t.world.CreateGameObject("O");
  o.transform().SetPosition({7, 8, 9});
  auto& c = o.AddComponent<ObjectTransformCopy>();
  // The first entry is the object itself, so using the wrong index would copy its own placement
  // and fail the checks below.
  c.surfaceObject = {&o, &src};
  c.indObj = 1;
  c.copyRotation = true;
  c.copyScale = true;
  t.Step();
  EXPECT_EQ(o.transform().position(), Vec3(7, 8, 9)) << "no axis flag keeps the own position";
  EXPECT_NEAR(o.transform().forward().x, 1, 1e-6);
  EXPECT_EQ(o.transform().localScale(), Vec3(2, 2, 2));
  // Each axis is chosen by its own flag: x and z now come from the source while y stays at the
  // object's own 8, giving (1, 8, 3).
  c.x = c.z = true;
  t.Step();
  EXPECT_EQ(o.transform().position(), Vec3(1, 8, 3));
  EXPECT_FLOAT_EQ(c.coord_y, 8);
}

TEST(FixAnimationPosition, PinsLocalPlacementEveryFrame) {
  TestWorld t;
  GameObject& p = t.world.CreateGameObject("P");
  p.transform().SetPosition({5, 0, 0});
  GameObject& c = p.CreateChild("C");
  c.AddComponent<FixAnimationPosition>();
  c.transform().SetLocalPosition({1, 1, 1});
  c.transform().SetLocalEulerAngles({0, 30, 0});
  t.Step();
  EXPECT_EQ(c.transform().localPosition(), Vec3(0));
  // Only the local placement is reset, so the child lands on its parent at x = 5 and not on the
  // world's origin.
  EXPECT_EQ(c.transform().position(), Vec3(5, 0, 0));
  EXPECT_NEAR(c.transform().forward().z, 1, 1e-6);
}

}  // namespace
}  // namespace game

#include "fx/destroy_delay.h"
#include "platform/scene/instance_pool.h"

namespace game {
namespace {

TEST(DestroyDelay, HandsBackAfterTheDelayAndRestartsOnEveryEnabling) {
  test::TestWorld t;
  auto templ = GameObject::CreateDetached("Fx");
  templ->AddComponent<DestroyDelay>().TimeToDestroy = 1;
  InstancePool& pool = t.world.GetService<InstancePool>();
  GameObject& fx = pool.Spawn(*templ);
  t.StepSeconds(0.5f);
  // Taken out and put back (as the pool does): the new enabling starts a fresh wait.
  fx.SetActive(false);
  fx.SetActive(true);
  t.StepSeconds(0.9f);
  EXPECT_TRUE(fx.activeSelf()) << "1.4 s after spawning, 0.9 s after the re-enabling";
  // Released after its wait plus the pool's restore delay of the same length: 0.5 + 1 + 1 s.
  t.StepSeconds(1.0f);
  // This is 2.4 s after spawning. Had the wait still counted from the spawn, the object would have
  // been released at 1 + 1 = 2 s; with the restart it is due at 2.5 s, between this check and the
  // next.
  EXPECT_TRUE(fx.activeSelf());
  t.StepSeconds(0.2f);
  EXPECT_FALSE(fx.activeSelf());
}

}  // namespace
}  // namespace game

#include "fx/add_force_to.h"
#include "fx/rigidbody_activator.h"
#include "platform/physics/physics.h"

namespace game {
namespace {

TEST(AddForceTo, PushesOnceOppositeToItsForward) {
  test::TestWorld t;
  GameObject& o = t.world.CreateGameObject("Piece");
  o.transform().SetRotation(math::Euler(0, 90, 0));  // forward +X
  auto& body = o.AddComponent<Rigidbody>();
  // Gravity would add a fall of its own, and the check that y stays 0 would fail.
  body.useGravity = false;
  o.AddComponent<SphereCollider>();
  o.AddComponent<AddForceTo>().force = 100;
  t.Step(10);
  const Vec3 v = body.velocity();
  EXPECT_LT(v.x, -0.5f);
  EXPECT_NEAR(v.y, 0, 1e-4);
  EXPECT_NEAR(v.z, 0, 1e-4);
  const float speed = v.x;
  t.Step(10);
  EXPECT_NEAR(body.velocity().x, speed, 1e-4) << "one push, not a steady force";
}

class Counter : public Behaviour {
 public:
  // The callback lists name their method by text. Returning false tells the caller that this
  // behaviour has no such method, so a misspelt name is not counted as handled.
  bool InvokeMethod(std::string_view m, const std::string&) override {
    if (m == "Enter") ++enters;
    else if (m == "Exit") ++exits;
    else return false;
    return true;
  }
  int enters = 0, exits = 0;
};

TEST(RigidbodyActivator, RelaysOnlyEnemiesToTheCallbackLists) {
  test::TestWorld t;
  GameObject& sensor = t.world.CreateGameObject("Sensor");
  sensor.AddComponent<Rigidbody>().isKinematic = true;
  sensor.AddComponent<BoxCollider>().isTrigger = true;
  auto& relay = sensor.AddComponent<RigidbodyActivator>();
  Counter& counter = sensor.AddComponent<Counter>();
  // An entry holds the target, the method's name and its text argument, which Counter ignores.
  relay.Collider_Enter.authored.push_back({&counter, "Enter", ""});
  relay.Collider_Exit.authored.push_back({&counter, "Exit", ""});
  GameObject& enemy = t.world.CreateGameObject("Enemy");
  enemy.SetTag("Enemy");
  enemy.transform().SetPosition({10, 0, 0});
  enemy.AddComponent<SphereCollider>();
  GameObject& wall = t.world.CreateGameObject("Wall");
  wall.SetTag("Wall");
  wall.transform().SetPosition({-10, 0, 0});
  wall.AddComponent<SphereCollider>();
  // Both objects are stepped once while far away, so moving them in later is a real entry.
  t.Step();
  wall.transform().SetPosition({0, 0, 0});
  t.Step(2);
  // The wall stays inside for the rest of the test, so the counts below also show that it adds
  // nothing while the enemy comes and goes.
  EXPECT_EQ(counter.enters, 0);
  enemy.transform().SetPosition({0, 0, 0});
  t.Step(2);
  enemy.transform().SetPosition({10, 0, 0});
  t.Step(2);
  EXPECT_EQ(counter.enters, 1);
  EXPECT_EQ(counter.exits, 1);
  // Interact runs the enter list directly, with no contact: the enemy is already outside again.
  relay.Interact();
  EXPECT_EQ(counter.enters, 2);
}

}  // namespace
}  // namespace game

#include "fx/particles_to_transform.h"

namespace game {
namespace {

TEST(ParticlesToTransform, VelocityGrowsWithAgeAndDistanceAndIsZeroAtTheTarget) {
  test::TestWorld t;
  GameObject& cam = t.world.CreateGameObject("Main Camera");
  // The behaviour looks the point up when it starts, so this hierarchy must exist before the first
  // step.
  GameObject& point = cam.CreateChild("Camera_UI").CreateChild("Point");
  point.transform().SetPosition({0, 10, 0});
  GameObject& fx = t.world.CreateGameObject("Coins");
  auto& ps = fx.AddComponent<ParticleSystem>();
  ps.simulationSpace = SimulationSpace::World;
  ps.playOnEnable = false;
  // With no emission the effect holds just the three particles set below, which the count of 3
  // relies on.
  ps.rateOverTime = 0;
  auto& pull = fx.AddComponent<ParticlesToTransform>();
  t.Step();  // starts: finds its effect and the point
  ASSERT_TRUE(pull.Target);
  const Particle in[] = {
      {{0, 0, 0}, {0, 0, 0}, 2.0f, 1.5f, 1, {}},         // age 0.5, 10 below the point
      {{0, 10, 0}, {1, 1, 1}, 2.0f, 1.0f, 1, {}},        // exactly at the point
      {{0, 10.000005f, 0}, {1, 1, 1}, 2.0f, 1.0f, 1, {}},  // within 0.00001 of it
  };
  ps.SetParticles(in);
  // Update is called directly because a whole world step could also move and age the particles
  // before they are read back.
  pull.Update();
  Particle out[3];
  ASSERT_EQ(ps.GetParticles(out), 3);
  // Speed is age × distance × 50, so 0.5 × 10 × 50 = 250 upwards.
  EXPECT_NEAR(out[0].velocity.y, 0.5f * 10 * 50, 1e-2);
  EXPECT_NEAR(out[0].velocity.x, 0, 1e-6);
  EXPECT_EQ(out[1].velocity, Vec3(0));
  // Closeness counts as arrival: the formula alone would leave about 1 × 0.000005 × 50 = 0.00025
  // here, not an exact zero.
  EXPECT_EQ(out[2].velocity, Vec3(0));
}

}  // namespace
}  // namespace game
