/*
 * Retires a character after a delay: the timer started by SetLifeTime returns it to its pool, if
 * it has one, then switches it off.
 */
#include "combat/character.h"

#include "combat/enemy_ragdool_pool.h"
#include "combat/ragdoll.h"

namespace game {

void Character::SetLifeTime(float time) { StartRoutine(LifeTime(time)); }

Routine Character::LifeTime(float time) {
  co_await Wait(time);
  if (ObjectPool::Gun::EnemyRagdoolPool* pool = objectPool.get()) pool->ConfigureDeactivated(*this);
  gameObject().SetActive(false);
}

void Character::Fields(FieldVisitor& v) {
  v("Ragdoll", Ragdoll);
  v("next", next);
  v("objectPool", objectPool);
}

}  // namespace game
