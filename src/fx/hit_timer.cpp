#include "fx/hit_timer.h"

namespace game {

Routine HitTimer::Hit() {
  for (;;) {
    co_await Wait(intervalSeconds);
    // A character spawned at start is found below this object.
    if (!target) target = gameObject().GetComponentInChildren<ColorChanger>();
    if (target) target->colorChange();
  }
}

}  // namespace game
