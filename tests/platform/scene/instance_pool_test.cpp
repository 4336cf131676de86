/*
 * Checks that the pool hands out copies of a template, takes them back as inactive, detached
 * spares and reuses those before making new ones. The tests share a fixture with a world, a
 * detached template at local (1, 2, 3) and a level object at x = 10. Delayed releases, objects the
 * pool did not make and spares destroyed behind its back are covered as well.
 */
#include "platform/scene/instance_pool.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace game {
namespace {

class InstancePoolTest : public ::testing::Test {
 protected:
  InstancePoolTest() {
    templ->transform().SetLocalPosition({1, 2, 3});
    templ->CreateChild("part");
    level = &t.world.CreateGameObject("level");
    level->transform().SetPosition({10, 0, 0});
  }
  test::TestWorld t;
  std::unique_ptr<GameObject> templ = GameObject::CreateDetached("effect");
  // Initialized from t, so it must be declared after it; members are built in declaration order.
  InstancePool& pool = t.world.GetService<InstancePool>();
  GameObject* level;
};

TEST_F(InstancePoolTest, HandsOutAtTheTemplatePlacementAndReusesReleasedCopies) {
  GameObject& a = pool.Spawn(*templ, &level->transform());
  EXPECT_TRUE(a.activeInHierarchy());
  EXPECT_EQ(a.parent(), level);
  // The template's local (1, 2, 3) is kept under the level at (10, 0, 0), which gives (11, 2, 3).
  EXPECT_EQ(a.transform().position(), Vec3(11, 2, 3));
  EXPECT_TRUE(pool.IsHandedOut(a));

  // Moves the copy away so that the second Spawn has to restore the template's placement.
  a.transform().SetLocalPosition({5, 5, 5});
  pool.Despawn(a);
  EXPECT_FALSE(a.activeSelf());
  EXPECT_EQ(a.parent(), nullptr);  // detached: it outlives the level
  EXPECT_EQ(pool.SpareCount(*templ), 1u);

  GameObject& b = pool.Spawn(*templ, &level->transform());
  EXPECT_EQ(&b, &a);
  EXPECT_EQ(b.parent(), level);
  EXPECT_EQ(b.transform().localPosition(), Vec3(1, 2, 3));
  EXPECT_TRUE(b.activeInHierarchy());
  EXPECT_EQ(pool.SpareCount(*templ), 0u);
}

TEST_F(InstancePoolTest, DelayedReleaseRunsInGameTimeAndAStaleOneIsIgnored) {
  GameObject& a = pool.Spawn(*templ);
  t.world.time.timeScale = 0.5f;
  pool.Despawn(a, 0.5f);
  t.StepSeconds(0.9f);  // 0.45 s of game time
  EXPECT_TRUE(a.activeSelf());
  // 1.1 s of stepping in total is 0.55 s of game time, past the 0.5 s delay.
  t.StepSeconds(0.2f);
  EXPECT_FALSE(a.activeSelf());
  t.world.time.timeScale = 1.0f;

  // Released at once and handed out again: the old timer must not take it back.
  GameObject& b = pool.Spawn(*templ);
  pool.Despawn(b, 0.2f);
  pool.Despawn(b);
  GameObject& c = pool.Spawn(*templ);
  // The last check means something only if the same object came back while its 0.2 s timer was
  // still pending.
  ASSERT_EQ(&c, &b);
  t.StepSeconds(0.5f);
  EXPECT_TRUE(c.activeSelf());
}

TEST_F(InstancePoolTest, ForeignObjectsAreOnlyReleasedAndDestroyedSparesAreDropped) {
  GameObject& foreign = t.world.CreateGameObject("foreign", &level->transform());
  pool.Despawn(foreign);
  EXPECT_FALSE(foreign.activeSelf());
  EXPECT_EQ(foreign.parent(), nullptr);
  // Releasing a foreign object must not file it as a spare of this template.
  EXPECT_NE(&pool.Spawn(*templ), &foreign);

  pool.Prewarm(*templ, 2);
  EXPECT_EQ(pool.SpareCount(*templ), 2u);
  // The copy spawned above is active, so the search finds one of the two prewarmed spares.
  for (std::size_t i = 0; i < t.world.rootCount(); ++i)
    if (t.world.root(i).name() == "effect" && !t.world.root(i).activeSelf()) {
      Destroy(t.world.root(i));
      break;
    }
  t.Step();
  EXPECT_EQ(pool.SpareCount(*templ), 1u);
  GameObject& x = pool.Spawn(*templ);
  // One spare was left and x took it, so this copy has to be a new one.
  GameObject& y = pool.Spawn(*templ);
  EXPECT_FALSE(x.destroyed());
  EXPECT_FALSE(y.destroyed());
  EXPECT_NE(&x, &y);
}

}  // namespace
}  // namespace game
