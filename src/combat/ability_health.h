#pragma once
// AbilityHealth: a character's hit points. Hits lower them and flash the character; at 0 an enemy
// reports its death, vanishes and leaves a ragdoll body, and the player loses the level and leaves
// a body wearing its skin. Every level load revives the player.

#include "combat/i_hurt_flash.h"
#include "framework/ability.h"

namespace game {

class Character;

class AbilityHealth : public Ability<Character> {
 public:
  float HP() const { return _HP; }
  float MaxHP() const { return _maxHP; }

  // Full hit points.
  void Initialize() override;
  // Takes `damage` (negative heals, uncapped); a dead character ignores hits.
  void GiveDamage(float damage);
  // Full hit points and a visible body again; the sword's cooldown clears shortly after; the
  // body left at the last death goes back to the instance pool.
  void Revive();
  void Fields(FieldVisitor& v) override;

  float _HP = 0;
  float _maxHP = 100;
  Ref<GameObject> Visual;           // the visible body, hidden at the player's death
  Ref<GameObject> _ragdollHandler;  // the player's body from its last death
  Ref<IHurtFlash> ColorChanger;     // optional hurt flash

 private:
  void EnemyDeath();
  void PlayerDeath();
};

}  // namespace game
