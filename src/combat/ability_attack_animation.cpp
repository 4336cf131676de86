/*
 * Turns the animator's named events into calls on the character's attack abilities, each looked up
 * when its event arrives and skipped if the character lacks it.
 */
#include "combat/ability_attack_animation.h"

#include "combat/ability_animate.h"
#include "combat/ability_attack_melee.h"
#include "combat/ability_bullet_attack.h"
#include "combat/character.h"

namespace game {

bool AbilityAttackAnimation::OnAnimationEvent(std::string_view name) {
  if (name == "CreateBullet") {
    CreateBullet();
  } else if (name == "AttackMelee") {
    AttackMelee();
  } else if (name == "OffCD") {
    OffCD();
  } else {
    // An unknown name changes nothing and is reported as unhandled.
    return false;
  }
  return true;
}

void AbilityAttackAnimation::CreateBullet() {
  if (AbilityBulletAttack* ranged = GetAbility<AbilityBulletAttack>()) ranged->CreateBullet();
}

void AbilityAttackAnimation::AttackMelee() {
  if (AbilityAttackMelee* melee = GetAbility<AbilityAttackMelee>()) melee->AttackMelee();
}

void AbilityAttackAnimation::OffCD() {
  if (AbilityBulletAttack* ranged = GetAbility<AbilityBulletAttack>()) ranged->isCD = false;
  // The melee flag clears 0.01 game seconds later, through a routine on the melee ability; the
  // ranged flag above clears at once.
  if (AbilityAttackMelee* melee = GetAbility<AbilityAttackMelee>()) melee->StartRoutine(melee->TimeCD(0.01f));
  if (AbilityAnimate* animate = GetAbility<AbilityAnimate>()) animate->ChangeAnimState(animate->Idle);
}

}  // namespace game
