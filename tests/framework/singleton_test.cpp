/*
 * Tests the lookup of a singleton component in a world. The first active instance found is cached
 * and returned until it is destroyed or another world is asked, and each failed search logs an
 * error and returns null.
 */
#include "framework/singleton.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace game {
namespace ObjectPool::Gun {
class PoolProbe : public Singleton<PoolProbe> {};
}  // namespace ObjectPool::Gun

namespace {

using ObjectPool::Gun::PoolProbe;
// The expected name is written with dots and without the outer game namespace. That is why the
// probe sits in nested namespaces.
constexpr const char* kMissing = "Cant'find ObjectPool.Gun.PoolProbe!";

TEST(Singleton, FindsTheFirstActiveInstanceAndSearchesAgainAfterItIsDestroyed) {
  test::TestWorld t;
  World& w = t.world;

  EXPECT_EQ(PoolProbe::Instance(w), nullptr);
  EXPECT_EQ(t.log.Count(LogLevel::Error, kMissing), 1);

  GameObject& inactive = w.CreateGameObject("inactive");
  inactive.AddComponent<PoolProbe>();
  inactive.SetActive(false);
  EXPECT_EQ(PoolProbe::Instance(w), nullptr);
  // An instance on an inactive object counts as missing, and the failed lookup is not cached: the
  // second search logs again.
  EXPECT_EQ(t.log.Count(LogLevel::Error, kMissing), 2);

  GameObject& first = w.CreateGameObject("first");
  PoolProbe& firstProbe = first.AddComponent<PoolProbe>();
  GameObject& second = w.CreateGameObject("second");
  PoolProbe& secondProbe = second.AddComponent<PoolProbe>();
  EXPECT_EQ(PoolProbe::Instance(w), &firstProbe);

  // Cached: a later deactivation does not make it look again.
  first.SetActive(false);
  EXPECT_EQ(PoolProbe::Instance(w), &firstProbe);

  Destroy(first);
  t.Step();
  EXPECT_EQ(PoolProbe::Instance(w), &secondProbe);
  EXPECT_EQ(t.log.Count(LogLevel::Error, kMissing), 2);
}

// The lookup takes the world as an argument, so an instance found in one world must not answer for
// another that has none.
TEST(Singleton, ACachedInstanceOfAnotherWorldIsNotReturned) {
  test::TestWorld a;
  PoolProbe& probe = a.world.CreateGameObject("a").AddComponent<PoolProbe>();
  EXPECT_EQ(PoolProbe::Instance(a.world), &probe);
  World other;
  EXPECT_EQ(PoolProbe::Instance(other), nullptr);
}

}  // namespace
}  // namespace game
