/*
 * Tests the system that calls PassiveAct once per frame on the active passive abilities of a
 * world. The system is created when a scene is loaded after Install, picks up abilities that
 * already exist, and learns of later ones at their initialization. It counts known abilities and
 * active ones separately: deactivation changes only the active count, disposal lowers both. Each
 * frame works from a snapshot, so changes made by one ability while acting affect the others in
 * defined ways.
 */
#include "framework/passive_system.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <stdexcept>

#include "framework/i_passive_ability.h"
#include "unit_fixtures.h"

namespace game {
namespace {

using namespace game::test;

// A passive ability that counts its calls and can fail, or switch other abilities off or on, in
// the middle of a frame. The count goes up before the throw, so failed calls are counted too. The
// cause must be set before either target is used, as it is dereferenced without a check.
class Passive : public Ability<TestUnit>, public IPassiveAbility {
 public:
  void PassiveAct() override {
    ++acts;
    if (throws) throw std::runtime_error("passive failed");
    if (toDeactivate) toDeactivate->AddDeactivator(*cause);
    if (toActivate) toActivate->RemoveDeactivator(*cause);
  }
  int acts = 0;
  bool throws = false;
  Passive* toDeactivate = nullptr;
  Passive* toActivate = nullptr;
  GameObject* cause = nullptr;
};

class PassiveSystemTest : public ::testing::Test {
 protected:
  // A unit with `count` passive abilities, each on its own child; started.
  std::vector<Passive*> MakeUnit(int count) {
    GameObject& root = t.world.CreateGameObject("unit");
    root.SetActive(false);
    root.AddComponent<TestUnit>();
    std::vector<Passive*> out;
    for (int i = 0; i < count; ++i) out.push_back(&root.CreateChild(fmt::format("p{}", i)).AddComponent<Passive>());
    root.SetActive(true);
    // This step initializes the abilities. If the system is already running, they also act once
    // here, so tests count from 1 or reset the counter.
    t.Step();
    return out;
  }
  PassiveSystem& StartSystem() {
    PassiveSystem::Install(t.world);
    t.world.NotifySceneLoaded();
    PassiveSystem* s = t.world.FindObjectOfType<PassiveSystem>();
    EXPECT_NE(s, nullptr);
    return *s;
  }
  TestWorld t;
};

TEST_F(PassiveSystemTest, CreatedOnceAfterTheFirstSceneAndKeptThroughSceneChanges) {
  PassiveSystem::Install(t.world);
  // Install alone creates nothing; the object appears with the next scene load, and a second load
  // adds no other.
  EXPECT_EQ(t.world.FindObjectOfType<PassiveSystem>(), nullptr);
  t.world.NotifySceneLoaded();
  t.world.NotifySceneLoaded();
  EXPECT_EQ(t.world.FindObjectsOfType<PassiveSystem>().size(), 1u);
  t.world.UnloadScene();
  t.Step();
  ASSERT_NE(t.world.Find("PassiveSystem"), nullptr);
}

TEST_F(PassiveSystemTest, AbilitiesActiveBeforeTheSystemActFromItsFirstFrame) {
  auto passives = MakeUnit(2);
  PassiveSystem& system = StartSystem();
  t.Step();
  EXPECT_EQ(system.passiveCount(), 2u);
  EXPECT_EQ(passives[0]->acts, 1);
  EXPECT_EQ(passives[1]->acts, 1);

  // Later ones are heard at their own initialization.
  auto more = MakeUnit(1);
  EXPECT_EQ(system.passiveCount(), 3u);
  t.Step();
  EXPECT_EQ(more[0]->acts, 2);  // the frame it started in, and this one
}

TEST_F(PassiveSystemTest, TheSnapshotSkipsWhatWasDeactivatedAndDefersWhatWasActivated) {
  PassiveSystem& system = StartSystem();
  t.Step();
  auto p = MakeUnit(3);
  GameObject& cause = t.world.CreateGameObject("cause");
  for (Passive* a : p) a->cause = &cause;
  // Whichever of the first two acts first switches the other off for this frame.
  p[0]->toDeactivate = p[1];
  p[1]->toDeactivate = p[0];
  p[2]->AddDeactivator(cause);
  p[0]->toActivate = p[2];
  p[1]->toActivate = p[2];
  // Clears the call made during the step in MakeUnit.
  for (Passive* a : p) a->acts = 0;

  t.Step();
  // The first to act switches the other off, and the system skips it although it was in the
  // snapshot.
  EXPECT_EQ(p[0]->acts + p[1]->acts, 1);
  // Switched on during the frame, so it was not in the snapshot and has to wait for the next one.
  EXPECT_EQ(p[2]->acts, 0);
  // The one that acted and the newly activated third.
  EXPECT_EQ(system.activeCount(), 2u);
  // Without this the pair would go on switching each other off in the next step.
  p[0]->toDeactivate = p[1]->toDeactivate = nullptr;
  t.Step();
  EXPECT_EQ(p[2]->acts, 1);
}

TEST_F(PassiveSystemTest, DisposalDropsAnActiveAbilitySilentlyAndThrowsAreLoggedEveryFrame) {
  PassiveSystem& system = StartSystem();
  auto p = MakeUnit(2);
  TestUnit& unit = *p[0]->Unit();
  p[0]->throws = true;
  t.Step(3);
  EXPECT_EQ(t.log.Count(LogLevel::Exception, "passive failed"), 3);
  // One call in the step in MakeUnit plus three here: an exception from the first ability does not
  // keep the second from acting.
  EXPECT_EQ(p[1]->acts, 4);
  EXPECT_EQ(t.log.entries.back().contextId, p[0]->GetInstanceID());

  unit.RunReleaseStep();
  // Disposal fires no Deactivated event, yet the system drops the abilities from both counts, logs
  // no error and leaves no listener behind.
  EXPECT_EQ(system.passiveCount(), 0u);
  EXPECT_EQ(system.activeCount(), 0u);
  EXPECT_EQ(t.log.Count(LogLevel::Error), 0);
  EXPECT_EQ(p[0]->Activated().listenerCount(), 0u);
  t.Step();
  EXPECT_EQ(p[1]->acts, 4);
}

TEST_F(PassiveSystemTest, RepeatedActivationAndUnmatchedDeactivationAreErrors) {
  PassiveSystem& system = StartSystem();
  auto p = MakeUnit(1);
  // The ability is already active, so firing the event by hand reaches the system as a second
  // activation.
  p[0]->Activated().Fire(*p[0]);
  EXPECT_TRUE(t.log.Contains("Doubled activation on p0 ("));
  EXPECT_EQ(t.log.entries.back().contextId, p[0]->GetInstanceID());
  p[0]->SetEnabled(false);  // a real deactivation
  EXPECT_EQ(system.activeCount(), 0u);
  // The real deactivation has already emptied the active set, so this one has no match.
  p[0]->Deactivated().Fire(*p[0]);
  EXPECT_TRUE(t.log.Contains("Deactivation without activation on p0 ("));
  EXPECT_EQ(t.log.Count(LogLevel::Error), 2);
  // Neither the errors nor the deactivation make the system forget the ability; only its activity
  // changed.
  EXPECT_EQ(system.passiveCount(), 1u);
}

}  // namespace
}  // namespace game
