#include "combat/bullet_object_pool_optimized.h"

#include "combat/free_list.h"

namespace game::ObjectPool::Gun {

void BulletObjectPoolOptimized::EnsureFilled() {
  if (_filled) return;
  // Set first: a copy made by the fill may itself ask for one (a character's own abilities).
  _filled = true;
  detail::Fill(*this, bulletTemplate, bullets, firstAvailable, INITIAL_POOL_SIZE);
}

void BulletObjectPoolOptimized::GenerateBullet() { detail::Generate(*this, bulletTemplate, bullets); }

void BulletObjectPoolOptimized::ConfigureDeactivatedBullet(Bullet& obj) { detail::Push(obj, firstAvailable); }

Bullet* BulletObjectPoolOptimized::GetBullet() {
  EnsureFilled();
  return detail::Take(*this, bulletTemplate, bullets, firstAvailable, MAX_POOL_SIZE);
}

}  // namespace game::ObjectPool::Gun
