#pragma once
// Pins its object to its parent's origin: local position and rotation reset to zero every frame.

#include "platform/scene/behaviour.h"

namespace game {

class FixAnimationPosition : public Behaviour {
 public:
  void Update() override;
};

}  // namespace game
