#include "combat/enemy_ragdool_pool.h"

#include "combat/free_list.h"

namespace game::ObjectPool::Gun {

void EnemyRagdoolPool::EnsureFilled() {
  if (_filled) return;
  // Set first: a copy made by the fill may itself ask for one (a character's own abilities).
  _filled = true;
  detail::Fill(*this, Template, vfx, firstAvailable, INITIAL_POOL_SIZE);
}

void EnemyRagdoolPool::GenerateCharacter() { detail::Generate(*this, Template, vfx); }

void EnemyRagdoolPool::ConfigureDeactivatedBullet(Character& obj) { detail::Push(obj, firstAvailable); }

Character* EnemyRagdoolPool::GetCharacter() {
  EnsureFilled();
  return detail::Take(*this, Template, vfx, firstAvailable, MAX_POOL_SIZE);
}

}  // namespace game::ObjectPool::Gun
