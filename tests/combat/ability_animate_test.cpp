/*
 * Checks that an AbilityAnimate keeps two things in step: the state name in _currState and what
 * its Animator was told to play. ChangeAnimState drops a request equal to _currState, so code that
 * writes the field directly decides whether the next request plays. An enemy also passes its
 * changes on to a spare character from EnemyRagdoolPool. Clip events come back by name through
 * AbilityAttackAnimation, which ends a throw.
 */
#include <gtest/gtest.h>

#include "combat_fixture.h"

namespace game {
namespace {

using namespace game::test;
using ObjectPool::Gun::EnemyRagdoolPool;

TEST(Animate, ARepeatedRequestPlaysOnceAndARecordedIdleLetsTheAttackPlayAgain) {
  CombatField f;
  AbilityAnimate* animate = nullptr;
  f.MakeCharacter("Hero", {0, 0, 0}, Side::Player, 100, [&](GameObject& o) { animate = &f.AddAnimation(o); });
  f.Step();
  Animator& animator = *animate->animator;
  // Taken after the first step, so plays made while starting up don't count.
  const int plays = animator.playCount();
  animate->ChangeAnimState("Attack");
  animate->ChangeAnimState("Attack");
  EXPECT_EQ(animator.playCount(), plays + 1);
  animate->_currState = animate->Idle;  // what the sword's release writes
  // Dropped because the record already says Idle, although the animator still shows Attack.
  animate->ChangeAnimState("Idle");
  EXPECT_EQ(animator.playCount(), plays + 1);
  EXPECT_EQ(animator.currentState(), "Attack");
  animate->ChangeAnimState("Attack");
  EXPECT_EQ(animator.playCount(), plays + 2);
  EXPECT_FALSE(animate->ragdool) << "only enemies reserve a spare";
}

// An enemy's state changes run down to its spare character, whose own record follows.
TEST(Animate, AnEnemysStateChangesReachItsSpareCharacter) {
  CombatField f;
  auto original = GameObject::CreateDetached("Double");
  original->AddComponent<Character>();
  f.AddAnimation(*original);
  // The pool has to hold its template before the enemy steps, since the enemy's spare comes out of
  // it.
  f.MakePool<EnemyRagdoolPool, Character>("Pool", &EnemyRagdoolPool::Template, *original->GetComponent<Character>());
  AbilityAnimate* animate = nullptr;
  f.MakeCharacter("Enemy", {0, 0, 0}, Side::Enemy, 100, [&](GameObject& o) { animate = &f.AddAnimation(o); });
  f.Step();
  Character* spare = animate->GetRagdoll();
  ASSERT_NE(spare, nullptr);
  AbilityAnimate& spareAnimate = *spare->GetAbility<AbilityAnimate>();
  animate->ChangeAnimState("Attack");
  EXPECT_EQ(spareAnimate._currState, "Attack");
  EXPECT_EQ(spareAnimate.animator->currentState(), "Attack");
  animate->ChangeAnimState("Idle");
  EXPECT_EQ(spareAnimate._currState, "Idle");
  // Following the states must not switch the waiting spare on.
  EXPECT_FALSE(spare->gameObject().activeSelf());
}

TEST(Animate, TheEndOfAThrowClearsTheWaterBallCooldownAndReturnsToIdle) {
  CombatField f;
  AbilityBulletAttack* ranged = nullptr;
  AbilityAnimate* animate = nullptr;
  Character& c = f.MakeCharacter("Thrower", {0, 0, 0}, Side::Enemy, 100, [&](GameObject& o) {
    ranged = &o.AddComponent<AbilityBulletAttack>();
    animate = &f.AddAnimation(o);
  });
  f.Step();
  animate->ChangeAnimState("Attack");
  ranged->isCD = true;
  // Delivered by name, as the throw clip's end raises it.
  EXPECT_TRUE(c.GetAbility<AbilityAttackAnimation>()->OnAnimationEvent("OffCD"));
  EXPECT_FALSE(ranged->isCD);
  EXPECT_EQ(animate->animator->currentState(), "Idle");
  // A name without a handler returns false and does nothing here.
  EXPECT_FALSE(c.GetAbility<AbilityAttackAnimation>()->OnAnimationEvent("Footstep"));
}

}  // namespace
}  // namespace game
