#pragma once
// AbilityAttackAnimation: receives the attack animations' events ("CreateBullet", "AttackMelee",
// "OffCD") and relays them to the character's attack abilities. It sits on the animator's object.

#include "framework/ability.h"

namespace game {

class Character;

class AbilityAttackAnimation : public Ability<Character> {
 public:
  void Initialize() override { Ability<Character>::Initialize(); }
  bool OnAnimationEvent(std::string_view name) override;

  // The throw event: the water-ball attack throws.
  void CreateBullet();
  // The strike event: the sword strikes.
  void AttackMelee();
  // The end of an attack: both attacks may go again, the animation returns to idle.
  void OffCD();
};

}  // namespace game
