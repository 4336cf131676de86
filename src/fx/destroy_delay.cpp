#include "fx/destroy_delay.h"

#include "platform/scene/instance_pool.h"
#include "platform/scene/world.h"

namespace game {

Routine DestroyDelay::DestroyAfterDelay() {
  co_await Wait(TimeToDestroy);
  // The pool's restore delay is the same time again.
  world()->GetService<InstancePool>().Despawn(gameObject(), TimeToDestroy);
}

}  // namespace game
