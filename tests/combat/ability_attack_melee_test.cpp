/*
 * Follows a sword strike from search to cooldown. A step looks for the nearest target in reach
 * and, while isCD is clear, turns the hero, sets isCD and asks for the Attack state. Damage comes
 * only from AttackMelee, which the tests call by hand in place of the clip's event. That strike
 * uses _transformTarget, which outlives currentTarget, so search and strike can disagree. OffCD
 * ends the swing and clears isCD after a short delay.
 */
#include <gtest/gtest.h>

#include "combat_fixture.h"

namespace game {
namespace {

using namespace game::test;
using ObjectPool::Gun::HitObjectPool;

// A swordsman at the origin facing +Z, and the hit pool; its targets are made by each test.
struct Duel {
  Duel() {
    auto& pool = f.MakePool<HitObjectPool, HitEffect>("HitPool", &HitObjectPool::vfxTemplate,
                                                      *effect->GetComponent<HitEffect>());
    (void)pool;
    Character& c = f.MakeCharacter("Hero", {0, 0, 0}, Side::Player, 100, [&](GameObject& o) {
      melee = &CombatField::AddSword(o, "Enemy", 3, 25);
      animate = &f.AddAnimation(o);
    });
    hero = &c;
    // MakeCharacter has run the callback by now, so animate is set.
    animator = animate->animator.get();
  }
  // Counts direct children of the level only, active or not; an effect shows up here once a strike
  // has placed it.
  int HitEffectsUnderLevel() const {
    int n = 0;
    for (int i = 0; i < f.level->transform().childCount(); ++i)
      if (f.level->transform().GetChild(i).gameObject().GetComponent<HitEffect>()) ++n;
    return n;
  }
  CombatField f;
  // Its initialiser runs before the constructor body, which hands it to the pool as the template.
  std::unique_ptr<GameObject> effect = CombatField::EffectTemplate(true);
  Character* hero = nullptr;
  AbilityAttackMelee* melee = nullptr;
  AbilityAnimate* animate = nullptr;
  Animator* animator = nullptr;
};

TEST(Melee, OfEquallyNearTargetsTheFirstFoundIsStruckAndTheWeaponTurnsToIt) {
  Duel d;
  // Both targets are 2 units away, so distance can't decide between them and the order of finding
  // does.
  Character& first = d.f.MakeCharacter("First", {2, 0, 0}, Side::Enemy, 100);
  d.f.MakeCharacter("Second", {-2, 0, 0}, Side::Enemy, 100);
  d.f.Step();
  EXPECT_EQ(d.melee->currentTarget.get(), &first.gameObject());
  EXPECT_TRUE(d.melee->isCD);
  EXPECT_EQ(d.animator->currentState(), "Attack");
  // Facing +Z, a target at +X needs a yaw of 90; the second one at -X would have given 270.
  EXPECT_NEAR(d.hero->transform().eulerAngles().y, 90, 1e-3f);
  EXPECT_EQ(d.f.tw.log.Count(LogLevel::Info, "Attack"), 1);
  EXPECT_EQ(d.f.tw.log.Count(LogLevel::Info, "CD: true"), 1);
  d.melee->AttackMelee();
  EXPECT_EQ(first.GetAbility<AbilityHealth>()->HP(), 75);
  EXPECT_EQ(d.HitEffectsUnderLevel(), 1);
}

TEST(Melee, NothingInRangeNeitherTurnsNorAttacksAndTheLastTargetStays) {
  Duel d;
  Character& enemy = d.f.MakeCharacter("Enemy", {0, 0, 2}, Side::Enemy, 100);
  d.f.Step();
  ASSERT_TRUE(d.melee->_haveTarget);
  // Cleared by hand so that a new attack could start; isCD still being false after the step shows
  // that none did.
  d.melee->isCD = false;
  // The enemy was straight ahead, at yaw 0. Turning to this spot would give 90, so a yaw of 0
  // proves the hero didn't follow it.
  enemy.transform().SetPosition({10, 0, 0});
  d.f.Step();
  EXPECT_FALSE(d.melee->_haveTarget);
  EXPECT_FALSE(d.melee->currentTarget);
  EXPECT_FALSE(d.melee->isCD);
  EXPECT_NEAR(d.hero->transform().eulerAngles().y, 0, 1e-3f);
  // A strike event still lands on the last target, out of reach or not.
  EXPECT_EQ(d.melee->_transformTarget.get(), &enemy.transform());
  d.melee->AttackMelee();
  EXPECT_EQ(enemy.GetAbility<AbilityHealth>()->HP(), 75);
}

// Each target starts with 50 hit points and a blow takes 25. Living ends at 25 with one effect. A
// struck child without a Character costs nothing and shows no effect. A dead one stays at 0 but
// still shows the effect.
struct StrikeCase {
  const char* name;
  bool colliderOnChild;  // the target's collider sits on a child without a Character
  bool targetDead;
  float hpAfter;
  int effects;
};

class MeleeStrike : public ::testing::TestWithParam<StrikeCase> {};

TEST_P(MeleeStrike, DamagesOnlyACharacterAndShowsTheEffectWhereverOneWasStruck) {
  const StrikeCase& tc = GetParam();
  Duel d;
  Character& enemy = d.f.MakeCharacter("Enemy", {0, 0, 2}, Side::Enemy, 50, [&](GameObject& o) {
    if (!tc.colliderOnChild) return;
    // Takes the root off the Enemy layer, leaving the child's collider as the only one the sword's
    // search can find.
    o.SetLayer(0);
    GameObject& part = o.CreateChild("Shield");
    part.SetLayer(LayerOf("Enemy"));
    part.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
  });
  d.f.Step();
  ASSERT_TRUE(d.melee->isCD) << "an attack starts on any target found";
  // Done after the step, so the swing has already begun on a living target when it dies.
  if (tc.targetDead) enemy.GetAbility<AbilityHealth>()->_HP = 0;
  d.melee->AttackMelee();
  EXPECT_EQ(enemy.GetAbility<AbilityHealth>()->HP(), tc.hpAfter);
  EXPECT_EQ(d.HitEffectsUnderLevel(), tc.effects);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeleeStrike,
                         ::testing::Values(StrikeCase{"Living", false, false, 25, 1},
                                           StrikeCase{"ChildColliderWithoutCharacter", true, false, 50, 0},
                                           StrikeCase{"AlreadyDead", false, true, 0, 1}),
                         [](const ::testing::TestParamInfo<StrikeCase>& p) { return std::string(p.param.name); });

// A teleport clears the cooldown mid-swing: the next frame attacks again, but the swing already
// playing is not restarted.
TEST(Melee, ATeleportMidAttackRestartsTheCooldownButNotTheSwing) {
  Duel d;
  d.f.MakeCharacter("Enemy", {0, 0, 2}, Side::Enemy, 100);
  d.f.Step();
  const int plays = d.animator->playCount();
  d.melee->isCD = false;  // what the teleport does
  d.f.Step();
  EXPECT_TRUE(d.melee->isCD);
  // The attack began twice, but the second Attack request matched the recorded state and was
  // dropped, so the play count stays put.
  EXPECT_EQ(d.f.tw.log.Count(LogLevel::Info, "Attack"), 2);
  EXPECT_EQ(d.animator->playCount(), plays);
}

// The end event releases the cooldown 0.01 game seconds later, not at once, and records the idle
// state without playing it, so the next attack plays the swing again.
TEST(Melee, TheEndOfTheSwingReleasesTheCooldownAHundredthOfASecondLater) {
  Duel d;
  d.f.MakeCharacter("Enemy", {0, 0, 2}, Side::Enemy, 1000);
  d.f.Step();
  ASSERT_TRUE(d.melee->isCD);
  d.hero->GetAbility<AbilityAttackAnimation>()->OffCD();
  EXPECT_TRUE(d.melee->isCD);
  EXPECT_EQ(d.animator->currentState(), "Idle");
  // Counted after the return to Idle, so the one extra play expected at the end is the new swing.
  const int plays = d.animator->playCount();
  // Half of the 0.01 s has passed here; the next step brings it to 0.011 and over the limit.
  d.f.Step(1, 0.005f);
  EXPECT_TRUE(d.melee->isCD);
  d.f.Step(1, 0.006f);
  EXPECT_FALSE(d.melee->isCD) << "cleared in the frame the hundredth ran out";
  EXPECT_EQ(d.f.tw.log.Count(LogLevel::Info, "CD: false"), 1);
  // The frame that clears isCD doesn't attack itself; this one finds the enemy still in reach and
  // swings.
  d.f.Step();
  EXPECT_TRUE(d.melee->isCD);
  EXPECT_EQ(d.animator->currentState(), "Attack");
  EXPECT_EQ(d.animator->playCount(), plays + 1);
}

TEST(Melee, SwitchedOffItNeitherSearchesNorAttacksButAStrikeEventStillRuns) {
  Duel d;
  // Switched off before the first step, so no target was ever recorded. That is why the strike
  // below hits nothing, unlike one on a target that has merely left the sword's reach.
  d.melee->_update = false;
  Character& enemy = d.f.MakeCharacter("Enemy", {0, 0, 2}, Side::Enemy, 100);
  d.f.Step(3);
  EXPECT_FALSE(d.melee->currentTarget);
  EXPECT_FALSE(d.melee->isCD);
  d.melee->AttackMelee();  // names nothing: nothing happens
  EXPECT_EQ(enemy.GetAbility<AbilityHealth>()->HP(), 100);
  EXPECT_EQ(d.HitEffectsUnderLevel(), 0);
}

}  // namespace
}  // namespace game
