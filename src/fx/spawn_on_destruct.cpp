/*
 * Creates the effect unrotated at the object's position; an unset template spawns nothing.
 */
#include "fx/spawn_on_destruct.h"

#include "platform/scene/world.h"

namespace game {

void SpawnOnDestruct::OnDestroy() {
  if (isQuitting || !fxDestruct) return;
  world()->Instantiate(*fxDestruct, transform().position(), math::Identity());
}

}  // namespace game
