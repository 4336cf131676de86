/*
 * Zeroes local position and Euler angles each Update, leaving scale alone.
 */
#include "fx/fix_animation_position.h"

#include "platform/scene/transform.h"

namespace game {

void FixAnimationPosition::Update() {
  transform().SetLocalPosition({0, 0, 0});
  transform().SetLocalEulerAngles({0, 0, 0});
}

}  // namespace game
