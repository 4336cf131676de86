#include "combat/hit_object_pool.h"

#include "combat/free_list.h"

namespace game::ObjectPool::Gun {

void HitObjectPool::EnsureFilled() {
  if (_filled) return;
  // Set first: a copy made by the fill may itself ask for one (a character's own abilities).
  _filled = true;
  detail::Fill(*this, vfxTemplate, vfx, firstAvailable, INITIAL_POOL_SIZE);
}

void HitObjectPool::GenerateVFX() { detail::Generate(*this, vfxTemplate, vfx); }

void HitObjectPool::ConfigureDeactivatedBullet(HitEffect& obj) { detail::Push(obj, firstAvailable); }

HitEffect* HitObjectPool::GetVFX() {
  EnsureFilled();
  return detail::Take(*this, vfxTemplate, vfx, firstAvailable, MAX_POOL_SIZE);
}

}  // namespace game::ObjectPool::Gun
