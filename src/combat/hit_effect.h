#pragma once
// HitEffect: on the root of a particle effect. Each time its object is activated it checks every
// half second of game time whether its particles have ended; then it goes back to its pool and
// switches off, or destroys itself.

#include "platform/scene/behaviour.h"

namespace game {

namespace ObjectPool::Gun {
class HitObjectPool;
}

class HitEffect : public Behaviour {
 public:
  HitEffect() = default;
  // A copy keeps the authored settings and the pool its template names (normally none).
  HitEffect(const HitEffect& other)
      : Behaviour(other), objectPool(other.objectPool), OnlyDeactivate(other.OnlyDeactivate) {}

  void OnEnable() override;
  void Fields(FieldVisitor& v) override;

  Ref<HitEffect> next;                             // free-list link
  Ref<ObjectPool::Gun::HitObjectPool> objectPool;  // the pool that made it, or none
  bool OnlyDeactivate = false;                     // when finished: true, back to the pool and off; false, destroyed

 private:
  Routine CheckIfAlive();
};

}  // namespace game
