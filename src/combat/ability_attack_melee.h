#pragma once
// AbilityAttackMelee: the sword. Every frame it finds the nearest target in reach, snaps the weapon
// toward it and, with the cooldown clear, starts the attack animation; the strike lands on the
// animation's strike event and the cooldown clears shortly after its end event.

#include <vector>

#include "framework/ability.h"
#include "platform/core/layer_set.h"
#include "platform/scene/routine.h"
#include "platform/scene/transform.h"

namespace game {

class Character;
class Collider;
class HitEffect;

class AbilityAttackMelee : public Ability<Character> {
 public:
  void Initialize() override { Ability<Character>::Initialize(); }
  void Update() override;
  // The strike: damage on the character `_transformTarget` names, then a hit effect.
  void AttackMelee();
  // The release routine: clears the cooldown `time` game seconds later. Start it on this ability.
  Routine TimeCD(float time);
  // Starts TimeCD(0.01) on this ability.
  void OffCD();
  // Turns the weapon visual (the body that carries it) to `rotation`: each swing turns it toward
  // its target and nothing turns it back, so a level's start faces it the way in.
  void Face(Quat rotation);
  // A hit effect from the hit pool, or null.
  HitEffect* GetVFXHit();
  void Fields(FieldVisitor& v) override;

  LayerSet _layerEnemyAI;           // layers searched for targets
  bool _update = false;             // the per-frame step runs only when set
  Ref<GameObject> _visual;          // the weapon visual turned toward the target
  Ref<GameObject> _creationPoint;   // where hit effects appear
  float _damage = 10;               // per strike
  float _range = 20;                // search radius, world units
  bool isCD = false;                // set when an attack starts; cleared by the release routine
  Ref<GameObject> currentTarget;    // the target found this frame
  Ref<Transform> _transformTarget;  // the last target found; the strike hits it
  bool _haveTarget = false;         // a live target was found this frame

 private:
  void FindTarget();
  void RotateWeapon();

  std::vector<Ref<Collider>> _overlaps;  // reused query buffer
};

}  // namespace game
