#include <gtest/gtest.h>

#include "platform/scene/instance_pool.h"
#include "unit_fixtures.h"

namespace game {
namespace {

using namespace game::test;

// root [unit, A1, B1]
//   a [A2]
//     aa [C]
//   off (inactive) [B2]
//   b [B3]
struct Tree {
  explicit Tree(World& w) {
    root = &w.CreateGameObject("root");
    root->SetActive(false);  // build first, construct on activation
    unit = &root->AddComponent<TestUnit>();
    a1 = &root->AddComponent<AbilityA>();
    b1 = &root->AddComponent<AbilityB>();
    GameObject& a = root->CreateChild("a");
    a2 = &a.AddComponent<AbilityA>();
    c = &a.CreateChild("aa").AddComponent<AbilityC>();
    off = &root->CreateChild("off");
    off->SetActive(false);
    b2 = &off->AddComponent<AbilityB>();
    b3 = &root->CreateChild("b").AddComponent<AbilityB>();
  }
  GameObject* root;
  GameObject* off;
  TestUnit* unit;
  AbilityA *a1, *a2;
  AbilityB *b1, *b2, *b3;
  AbilityC* c;
};

TEST(Unit, CollectsOwnObjectFirstThenDescendantsDepthFirstSkippingInactive) {
  TestWorld t;
  Tree tree(t.world);
  tree.root->SetActive(true);

  EXPECT_EQ(tree.unit->abilityCount(), 5u);
  EXPECT_EQ(tree.unit->GetAbilities<AbilityA>(), (std::vector<AbilityA*>{tree.a1, tree.a2, tree.c}));
  EXPECT_EQ(tree.unit->GetAbilities<AbilityB>(), (std::vector<AbilityB*>{tree.b1, tree.b3}));
  EXPECT_EQ(tree.unit->GetAbilities<IMarker>(), (std::vector<IMarker*>{tree.a1, tree.a2, tree.c}));
  EXPECT_TRUE(tree.unit->GetAbilities<AbilityNever>().empty());

  // The first of a concrete class wins; a base or interface answers with the first that is one.
  EXPECT_EQ(tree.unit->GetAbility<AbilityA>(), tree.a1);
  EXPECT_EQ(tree.unit->GetAbility<AbilityC>(), tree.c);
  EXPECT_EQ(tree.unit->GetAbility<IMarker>(), static_cast<IMarker*>(tree.a1));
  EXPECT_EQ(tree.unit->GetAbility<Ability<TestUnit>>(), tree.a1);
  EXPECT_EQ(tree.unit->GetAbility<AbilityNever>(), nullptr);

  // An ability that was inactive at creation never joins, even once its object is active.
  tree.off->SetActive(true);
  EXPECT_EQ(tree.unit->GetAbilities<AbilityB>().size(), 2u);
  EXPECT_EQ(tree.a2->GetAbility<AbilityB>(), tree.b1);

  // A fresh list every time: changing it changes nothing.
  auto list = tree.unit->GetAbilities<AbilityA>();
  list.clear();
  EXPECT_EQ(tree.unit->GetAbilities<AbilityA>().size(), 3u);

  AbilityB* found = nullptr;
  EXPECT_TRUE(tree.unit->TryGetAbility(found));
  EXPECT_EQ(found, tree.b1);
  AbilityNever never;  // a stand-in value that a miss must overwrite with null
  AbilityNever* miss = &never;
  EXPECT_FALSE(tree.unit->TryGetAbility(miss));
  EXPECT_EQ(miss, nullptr);
}

TEST(Unit, CachedAnswersStayAndMissesRecordedBeforeConstructionStick) {
  TestWorld t;
  Tree tree(t.world);
  // Before construction every lookup misses and is recorded.
  EXPECT_EQ(tree.unit->GetAbility<AbilityA>(), nullptr);
  EXPECT_EQ(tree.unit->GetAbility<IMarker>(), nullptr);
  EXPECT_EQ(tree.unit->GetAbility<AbilityB>(), nullptr);
  tree.root->SetActive(true);
  // Exact classes come from the construction cache, which is read before the miss list...
  EXPECT_EQ(tree.unit->GetAbility<AbilityA>(), tree.a1);
  EXPECT_EQ(tree.unit->GetAbility<AbilityB>(), tree.b1);
  // ...but a base or interface recorded as a miss stays one.
  EXPECT_EQ(tree.unit->GetAbility<IMarker>(), nullptr);

  // Once found, a base lookup keeps its answer whatever the ability's state becomes.
  t.Step();
  EXPECT_EQ(tree.unit->GetAbility<Ability<TestUnit>>(), tree.a1);
  tree.a1->SetEnabled(false);
  EXPECT_FALSE(tree.a1->IsActive());
  EXPECT_EQ(tree.unit->GetAbility<Ability<TestUnit>>(), tree.a1);
}

TEST(Unit, LifecycleStepsInTheWrongStateAreLoggedAndIgnored) {
  TestWorld t;
  Tree tree(t.world);
  tree.root->SetActive(true);
  t.Step();
  ASSERT_TRUE(tree.unit->IsInitialized());
  const InstanceId unitId = tree.unit->GetInstanceID();

  tree.unit->Construct();
  tree.unit->Initialize();
  EXPECT_EQ(t.log.Count(LogLevel::Exception, ""), 2);
  EXPECT_EQ(tree.a1->initializes, 1);
  EXPECT_EQ(tree.unit->abilityCount(), 5u);
  for (const LogEntry& e : t.log.entries) EXPECT_EQ(e.contextId, unitId);

  TestWorld other;
  Tree fresh(other.world);
  fresh.unit->Dispose();  // never initialized
  EXPECT_EQ(other.log.Count(LogLevel::Exception, ""), 1);
}

TEST(Unit, ConstructingWithAbilitiesAlreadyCollectedSaysWtfAndAppends) {
  TestWorld t;
  Tree tree(t.world);
  tree.unit->Construct();  // by hand, before the host's construct step
  EXPECT_EQ(t.log.Count(LogLevel::Info, "Wtf"), 0);
  tree.root->SetActive(true);
  EXPECT_EQ(t.log.Count(LogLevel::Info, "Wtf"), 1);
  EXPECT_EQ(tree.unit->abilityCount(), 10u);
  EXPECT_EQ(tree.a1->constructs, 1);  // the abilities themselves construct once
}

TEST(Unit, PooledUnitKeepsItsAbilitiesAndCachesAndInitializesThemAgain) {
  TestWorld t;
  auto templ = GameObject::CreateDetached("enemy");
  templ->AddComponent<TestUnit>();
  templ->AddComponent<AbilityA>();
  templ->CreateChild("hand").AddComponent<AbilityB>();
  InstancePool& pool = t.world.GetService<InstancePool>();

  TestUnit& unit = pool.Spawn(*templ->GetComponent<TestUnit>());
  auto* a = unit.GetAbility<AbilityA>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(unit.GetAbility<IMarker>(), static_cast<IMarker*>(a));
  EXPECT_EQ(unit.GetAbility<AbilityNever>(), nullptr);
  t.Step();
  EXPECT_EQ(a->initializes, 1);

  pool.Despawn(unit.gameObject());
  EXPECT_FALSE(a->IsLifetimeInitialized());
  TestUnit& again = pool.Spawn(*templ->GetComponent<TestUnit>());
  t.Step();
  EXPECT_EQ(&again, &unit);
  EXPECT_EQ(t.log.Count(LogLevel::Info, "Wtf"), 0);
  EXPECT_EQ(a->constructs, 1);
  EXPECT_EQ(a->initializes, 2);
  EXPECT_EQ(unit.abilityCount(), 2u);
  EXPECT_EQ(unit.GetAbility<IMarker>(), static_cast<IMarker*>(a));
  EXPECT_TRUE(a->IsActive());
  // The copy collected its own abilities, never the template's.
  EXPECT_EQ(&a->gameObject(), &unit.gameObject());
  EXPECT_EQ(a->Unit(), &unit);
}

}  // namespace
}  // namespace game
