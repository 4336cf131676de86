/*
 * Checks how nested abilities switch on and off under one unit, by comparing an ordered journal of
 * their hooks and events with an expected list. The fixture builds a small hierarchy on an
 * inactive root, then activates it to construct the abilities and steps the world to initialize
 * them. From there the tests add and remove deactivators, toggle objects and components, or drive
 * the unit's release and start steps by hand. An ability is active while its set of deactivators
 * is empty, and an enclosing ability that is off counts as one deactivator for those inside it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/scene/instance_pool.h"
#include "unit_fixtures.h"

namespace game {
namespace {

using namespace game::test;
using Journal = std::vector<std::string>;

// root [unit]
//   outer [A]
//     inner [B]
class AbilityFixture : public ::testing::Test {
 protected:
  // The root stays inactive while components are added, so the journals and listeners are in place
  // before activation triggers Construct. Passing false stops between construction and
  // initialization, which lets a test change state before the first step.
  void Build(bool startNow = true) {
    root = &t.world.CreateGameObject("root");
    root->SetActive(false);
    unit = &root->AddComponent<TestUnit>();
    outerObject = &root->CreateChild("outer");
    outer = &outerObject->AddComponent<AbilityA>();
    innerObject = &outerObject->CreateChild("inner");
    inner = &innerObject->AddComponent<AbilityB>();
    outer->journal = &journal;
    inner->journal = &journal;
    outer->Listen();
    inner->Listen();
    root->SetActive(true);
    if (startNow) t.Step();
  }

  Journal journal;  // before the world: teardown still writes to it
  TestWorld t;
  GameObject *root = nullptr, *outerObject = nullptr, *innerObject = nullptr;
  TestUnit* unit = nullptr;
  AbilityA* outer = nullptr;
  AbilityB* inner = nullptr;
};

TEST_F(AbilityFixture, StartsActiveInCollectionOrder) {
  Build();
  // Both abilities are constructed before either is initialized. After that each one finishes its
  // whole activation, hook before event, before the next one starts, so the outer ability is
  // already active when the inner one initializes.
  EXPECT_EQ(journal, (Journal{"outer.Construct", "inner.Construct", "outer.Initialize", "outer.OnActivated",
                              "outer.Activated", "inner.Initialize", "inner.OnActivated", "inner.Activated"}));
  EXPECT_TRUE(outer->IsActive());
  EXPECT_EQ(outer->Unit(), unit);
  EXPECT_EQ(inner->GetAbility<AbilityA>(), outer);
  EXPECT_EQ(inner->GetComponent<Transform>(), &innerObject->transform());
}

TEST_F(AbilityFixture, DeactivatingAnEnclosingAbilitySwitchesInnerOnesOffFirst) {
  Build();
  journal.clear();
  GameObject& cause = t.world.CreateGameObject("cause");
  outer->AddDeactivator(cause);
  EXPECT_EQ(journal, (Journal{"inner.OnDeactivated", "inner.Deactivated", "outer.OnDeactivated", "outer.Deactivated"}));
  std::vector<Ref<Object>> list;
  inner->GetDeactivators(list);
  ASSERT_EQ(list.size(), 1u);
  // The inner ability does not inherit the cause itself. It holds the outer object's transform,
  // which stands for the enclosing ability however many causes that one has.
  EXPECT_EQ(list[0].get(), &outerObject->transform());

  // The inner ability's own cause counts apart from the enclosing one's.
  innerObject->SetActive(false);
  // One entry is the outer transform, the other comes from the inner object being inactive.
  EXPECT_EQ(inner->DeactivatorsCount(), 2);
  journal.clear();
  outer->RemoveDeactivator(cause);
  // Removing the cause takes the inner count from 2 to 1, not to 0, so only the outer ability
  // reports activation.
  EXPECT_EQ(journal, (Journal{"outer.OnActivated", "outer.Activated"}));
  EXPECT_FALSE(inner->IsActive());
  innerObject->SetActive(true);
  EXPECT_TRUE(inner->IsActive());
}

TEST_F(AbilityFixture, DeactivatorsCountOnceAndAbsentRemovalsDoNothing) {
  Build();
  journal.clear();
  GameObject& cause = t.world.CreateGameObject("cause");
  GameObject& twin = t.world.CreateGameObject("cause");  // same name, other object
  inner->AddDeactivator(cause);
  inner->AddDeactivator(cause);
  EXPECT_EQ(inner->DeactivatorsCount(), 1);
  inner->RemoveDeactivator(twin);
  EXPECT_EQ(inner->DeactivatorsCount(), 1);
  EXPECT_EQ(journal, (Journal{"inner.OnDeactivated", "inner.Deactivated"}));
  inner->RemoveDeactivator(cause);
  inner->RemoveDeactivator(cause);
  // Two entries for switching off and two for switching on. The repeated add, the twin's removal
  // and the second removal of the cause wrote nothing.
  EXPECT_EQ(journal.size(), 4u);
  EXPECT_TRUE(inner->IsActive());
}

TEST_F(AbilityFixture, InitializedOnAnInactiveObjectStartsInactiveWithoutEvents) {
  Build(false);                   // constructed while active...
  innerObject->SetActive(false);  // ...initialized while inactive
  journal.clear();
  t.Step();
  EXPECT_EQ(journal, (Journal{"outer.Initialize", "outer.OnActivated", "outer.Activated", "inner.Initialize"}));
  EXPECT_FALSE(inner->IsActive());
  std::vector<Ref<Object>> list;
  inner->GetDeactivators(list);
  ASSERT_EQ(list.size(), 1u);
  // An inactive object is recorded as the GameObject itself, while an enclosing ability is
  // recorded as its transform. The two are different keys, so both can be held at once.
  EXPECT_EQ(list[0].get(), innerObject);

  journal.clear();
  innerObject->SetActive(true);
  // Initialize is not repeated: the ability was initialized while inactive, and only its
  // activation was still due.
  EXPECT_EQ(journal, (Journal{"inner.OnActivated", "inner.Activated"}));
}

TEST_F(AbilityFixture, AnEnclosingAbilityThatStartsInactiveStartsItsInnerOnesInactive) {
  Build(false);
  GameObject& cause = t.world.CreateGameObject("cause");
  outer->AddDeactivator(cause);  // before initialization: kept, nothing updated
  inner->AddDeactivator(cause);
  EXPECT_EQ(outer->DeactivatorsCount(), 1);
  journal.clear();
  t.Step();
  // Initialization still reaches abilities that start inactive; only the activation hooks and
  // events are left out.
  EXPECT_EQ(journal, (Journal{"outer.Initialize", "inner.Initialize"}));
  EXPECT_FALSE(outer->IsActive());
  EXPECT_EQ(inner->DeactivatorsCount(), 2);  // the cause and the outer transform
}

TEST_F(AbilityFixture, DisposalFiresNothingAndReinitializationActivatesAgain) {
  Build();
  journal.clear();
  GameObject& cause = t.world.CreateGameObject("cause");
  inner->AddDeactivator(cause);
  // Drops the two entries that switching the inner ability off has just written, so that only the
  // release step is checked.
  journal.clear();
  unit->RunReleaseStep();
  // The outer ability was active and the inner one was not, yet both write only Dispose. Release
  // fires no deactivation hook or event.
  EXPECT_EQ(journal, (Journal{"outer.Dispose", "inner.Dispose"}));
  EXPECT_FALSE(outer->IsActive());
  // The cause is forgotten on disposal although it was never removed, which is why the inner
  // ability comes back active in the next start step.
  EXPECT_EQ(inner->DeactivatorsCount(), 0);
  EXPECT_TRUE(outer->IsConstructed());

  journal.clear();
  unit->RunStartStep();
  EXPECT_EQ(journal, (Journal{"outer.Initialize", "outer.OnActivated", "outer.Activated", "inner.Initialize",
                              "inner.OnActivated", "inner.Activated"}));
  EXPECT_EQ(outer->constructs, 1);
}

// Two kinds of misuse are told apart: a call in the wrong state is logged and execution goes on,
// while a unit that is not the ability's own raises a logic_error.
TEST_F(AbilityFixture, WrongStateCallsAreLoggedAndAForeignUnitThrows) {
  Build();
  const int before = t.log.Count(LogLevel::Exception);
  // Build has already initialized the ability, so this second call is only logged, with the
  // ability as its context.
  outer->AbilityInitialize(unit);
  EXPECT_EQ(t.log.Count(LogLevel::Exception), before + 1);
  EXPECT_EQ(t.log.entries.back().contextId, outer->GetInstanceID());
  unit->RunReleaseStep();
  // The release step has already disposed it, so this is the second wrong-state entry.
  outer->AbilityDispose(unit);
  EXPECT_EQ(t.log.Count(LogLevel::Exception), before + 2);

  TestUnit& stranger = t.world.CreateGameObject("stranger").AddComponent<TestUnit>();
  EXPECT_THROW(outer->AbilityInitialize(&stranger), std::logic_error);
  EXPECT_THROW(outer->AbilityInitialize(nullptr), std::logic_error);
  outer->AbilityConstruct(&stranger);  // not initialized: the old unit stays
  EXPECT_EQ(outer->Unit(), unit);
  unit->RunStartStep();
  // The same call was ignored quietly while the ability was not initialized; once it is, it
  // throws.
  EXPECT_THROW(outer->AbilityConstruct(&stranger), std::logic_error);
}

// Constructing again with the same unit does not run the Construct hook a second time, but it does
// look up the inner abilities anew. That is how one added after Build gets included.
TEST_F(AbilityFixture, ReconstructionRecomputesInnerAbilitiesOnly) {
  Build();
  AbilityB& late = outerObject->CreateChild("late").AddComponent<AbilityB>();
  outer->AbilityConstruct(unit);
  EXPECT_EQ(outer->constructs, 1);
  GameObject& cause = t.world.CreateGameObject("cause");
  outer->AddDeactivator(cause);
  EXPECT_EQ(late.DeactivatorsCount(), 1);  // now one of the outer ability's inner abilities
}

// A component disabled before initialization does not count as a deactivator. Once the ability is
// initialized, switching the component on and off again does make it inactive.
TEST_F(AbilityFixture, ADisabledComponentOnAnActiveObjectStartsActive) {
  Build(false);
  inner->SetEnabled(false);
  t.Step();
  EXPECT_TRUE(inner->IsActive());
  inner->SetEnabled(true);
  inner->SetEnabled(false);
  EXPECT_FALSE(inner->IsActive());
}

TEST_F(AbilityFixture, DestructionDisposesAndNestedUnitsLogTheSecondInitialization) {
  Build();
  journal.clear();
  game::Destroy(*innerObject);
  t.Step();
  // Destroying the object of an active ability reports the deactivation before Dispose, unlike a
  // release step run by the unit, which writes Dispose alone.
  EXPECT_EQ(journal, (Journal{"inner.OnDeactivated", "inner.Deactivated", "inner.Dispose"}));
  EXPECT_EQ(unit->GetAbilities<AbilityB>().size(), 0u);  // gone, not dangling

  // A unit inside another unit's hierarchy: both collect the inner ability; the outer unit owns it.
  GameObject& top = t.world.CreateGameObject("top");
  top.SetActive(false);
  TestUnit& topUnit = top.AddComponent<TestUnit>();
  GameObject& nested = top.CreateChild("nested");
  TestUnit& nestedUnit = nested.AddComponent<TestUnit>();
  AbilityB& shared = nested.CreateChild("shared").AddComponent<AbilityB>();
  top.SetActive(true);
  const int before = t.log.Count(LogLevel::Exception);
  t.Step();
  EXPECT_EQ(shared.Unit(), &topUnit);
  EXPECT_EQ(nestedUnit.GetAbility<AbilityB>(), &shared);
  // The nested unit's attempt to initialize the already initialized ability adds one log entry and
  // does not throw. The nested unit can still find the ability through its own collection.
  EXPECT_EQ(t.log.Count(LogLevel::Exception), before + 1);
}

}  // namespace
}  // namespace game
