#include "fx/hit_timer.h"

#include "platform/anim/skinned_mesh_renderer.h"

namespace game {

Routine HitTimer::Hit() {
  for (;;) {
    co_await Wait(intervalSeconds);
    // A character spawned at start is found below the flash's object.
    if (!target) target = gameObject().GetComponentInChildren<ColorChanger>();
    if (!target) continue;
    if (!target->objectPicker)
      if (auto* skin = target->gameObject().GetComponentInChildren<SkinnedMeshRenderer>())
        target->objectPicker = &skin->gameObject();
    target->colorChange();
  }
}

}  // namespace game
