#pragma once
// AbilityAnimate: plays named states on the character's animator (a repeated request does nothing),
// reserves a spare ragdoll character for every enemy and passes each state change on to it, and
// lays a ragdoll body where a dead enemy stood.

#include <optional>
#include <string>

#include "framework/ability.h"

namespace game {

class Animator;
class Character;

class AbilityAnimate : public Ability<Character> {
 public:
  // Reserves the spare ragdoll character.
  void Initialize() override { InitRagdool(); }
  // An enemy takes a spare character from EnemyRagdoolPool; others take none.
  void InitRagdool();
  // Plays `newState` unless it is the current one, then the same on the spare, and on its spare...
  void ChangeAnimState(const std::string& newState);
  // Lays a ragdoll body at the character's place under the loaded level's root.
  void EnableRagdool();
  Character* GetRagdoll() const { return ragdool.get(); }
  void Fields(FieldVisitor& v) override;

  Ref<Animator> animator;                 // the controller whose states are played
  std::optional<std::string> _currState;  // last state requested; none before the first
  std::string Attack = "Attack";
  std::string Idle = "Idle";
  Ref<Character> ragdool;  // the spare ragdoll character of an enemy
};

}  // namespace game
