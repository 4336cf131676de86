#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "unit_fixtures.h"

namespace game {
namespace {

using namespace game::test;

enum class Order { UnitFirst, UnitLast };
enum class Going { UnitObject, Parent, WholeScene };

struct TeardownCase {
  const char* name;
  Order order;
  Going going;
};

// level [ ] / hero [unit and A, B in `order`] / hand [C]
struct Hero {
  Hero(World& w, Order order, std::vector<std::string>* journal) {
    level = &w.CreateGameObject("level");
    hero = &level->CreateChild("hero");
    hero->SetActive(false);
    if (order == Order::UnitFirst) unit = &hero->AddComponent<TestUnit>();
    a = &hero->AddComponent<AbilityA>();
    b = &hero->AddComponent<AbilityB>();
    if (order == Order::UnitLast) unit = &hero->AddComponent<TestUnit>();
    c = &hero->CreateChild("hand").AddComponent<AbilityC>();
    a->journal = b->journal = c->journal = journal;
    hero->SetActive(true);
  }
  GameObject *level, *hero;
  TestUnit* unit = nullptr;
  AbilityA* a;
  AbilityB* b;
  AbilityC* c;
};

class UnitTeardown : public ::testing::TestWithParam<TeardownCase> {};

// Whatever the order of the unit among its object's components, and whether its object, a parent
// or the whole scene goes, every ability is disposed once and nothing is logged as misuse.
TEST_P(UnitTeardown, DisposesEachAbilityOnceWithoutMisuseEntries) {
  const TeardownCase& tc = GetParam();
  std::vector<std::string> journal;
  auto t = std::make_unique<TestWorld>();
  Hero h(t->world, tc.order, &journal);
  t->Step();
  ASSERT_TRUE(h.unit->IsInitialized());
  ASSERT_TRUE(h.a->IsLifetimeInitialized());

  switch (tc.going) {
    case Going::UnitObject:
      Destroy(*h.hero);
      t->Step();
      break;
    case Going::Parent:
      Destroy(*h.level);
      t->Step();
      break;
    case Going::WholeScene:
      t->world.Quit();
      break;
  }

  EXPECT_EQ(t->log.Count(LogLevel::Exception), 0);
  for (const char* who : {"hero.Dispose", "hand.Dispose"}) {
    SCOPED_TRACE(who);
    const auto n = std::count(journal.begin(), journal.end(), who);
    EXPECT_EQ(n, std::string(who) == "hero.Dispose" ? 2 : 1);  // A and B sit on the hero
  }
  // The unit's collection order: its own object's abilities before the hand's.
  const auto firstHand = std::find(journal.begin(), journal.end(), "hand.Dispose");
  EXPECT_EQ(std::count(journal.begin(), firstHand, "hero.Dispose"), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnitTeardown,
                         ::testing::Values(TeardownCase{"UnitFirstObjectDestroyed", Order::UnitFirst,
                                                        Going::UnitObject},
                                           TeardownCase{"UnitLastObjectDestroyed", Order::UnitLast, Going::UnitObject},
                                           TeardownCase{"UnitFirstParentDestroyed", Order::UnitFirst, Going::Parent},
                                           TeardownCase{"UnitLastParentDestroyed", Order::UnitLast, Going::Parent},
                                           TeardownCase{"UnitFirstSceneTornDown", Order::UnitFirst, Going::WholeScene},
                                           TeardownCase{"UnitLastSceneTornDown", Order::UnitLast, Going::WholeScene}),
                         [](const ::testing::TestParamInfo<TeardownCase>& p) { return std::string(p.param.name); });

// An ability whose own object goes while its unit stays is disposed by itself, and the unit's
// later disposal passes over it.
TEST(UnitTeardown, AbilityGoingAloneIsDisposedOnceAndSkippedByItsUnitLater) {
  std::vector<std::string> journal;
  TestWorld t;
  Hero h(t.world, Order::UnitFirst, &journal);
  t.Step();
  Destroy(h.c->gameObject());
  t.Step();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "hand.Dispose"), 1);
  Destroy(*h.hero);
  t.Step();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "hand.Dispose"), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "hero.Dispose"), 2);
  EXPECT_EQ(t.log.Count(LogLevel::Exception), 0);
}

}  // namespace
}  // namespace game
