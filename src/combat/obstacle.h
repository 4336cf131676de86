#pragma once
// Obstacle: hurts the player while the player touches it — at the first touch, then once every
// game second for as long as the touch lasts. Trigger and solid colliders behave alike.

#include "platform/scene/behaviour.h"

namespace game {

class Character;

class Obstacle : public Behaviour {
 public:
  Obstacle() = default;
  // A copy keeps its damage and starts untouched.
  Obstacle(const Obstacle& other) : Behaviour(other), Damage(other.Damage) {}

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void OnCollisionEnter(Collision& collision) override;
  void OnCollisionExit(Collision& collision) override;
  // The damage routine: a tick now, then one every game second.
  Routine DealDamage();
  void Fields(FieldVisitor& v) override;

  float Damage = 0;              // per tick
  Ref<Character> _character;     // the player last seen touching
  RoutineHandle _damageHandler;  // the damage routine last started

 private:
  void BeginContact(GameObject& other);
  void EndContact(GameObject& other);
};

}  // namespace game
