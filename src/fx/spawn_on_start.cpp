/*
 * Instantiates the template under this object's transform; an unset one is skipped.
 */
#include "fx/spawn_on_start.h"

#include "platform/scene/world.h"

namespace game {

void SpawnOnStart::Start() {
  if (original) world()->Instantiate(*original, &transform());
}

}  // namespace game
