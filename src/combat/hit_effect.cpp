#include "combat/hit_effect.h"

#include "combat/hit_object_pool.h"
#include "platform/particles/particle_system.h"
#include "platform/scene/instance_pool.h"

namespace game {

void HitEffect::OnEnable() { StartRoutine(CheckIfAlive()); }

Routine HitEffect::CheckIfAlive() {
  // Without particles the effect never knows it has ended: it stays on and out of its pool.
  Ref<ParticleSystem> particles(gameObject().GetComponent<ParticleSystem>());
  if (!particles) co_return;
  do {
    co_await Wait(0.5f);
  } while (particles && particles->IsAlive(true));
  if (OnlyDeactivate) {
    if (ObjectPool::Gun::HitObjectPool* pool = objectPool.get()) {
      pool->ConfigureDeactivated(*this);
      gameObject().SetActive(false);
    } else if (InstancePool* spawner = world()->FindService<InstancePool>();
               spawner && spawner->IsHandedOut(gameObject())) {
      // A sword's splash comes from the host's instance pool: handing it back (which also switches
      // it off) lets the next strike reuse it, where switching it off alone would leave one more
      // dead copy under the level at every strike.
      spawner->Despawn(gameObject());
    } else {
      gameObject().SetActive(false);
    }
  } else {
    Destroy(gameObject());
  }
}

void HitEffect::Fields(FieldVisitor& v) {
  v("next", next);
  v("objectPool", objectPool);
  v("OnlyDeactivate", OnlyDeactivate);
}

}  // namespace game
