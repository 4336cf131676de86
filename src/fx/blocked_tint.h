#pragma once
// Shows on the marker whether the teleport may go there: tints the marker's visible part while it
// touches a wall (demo scenes; the game shows it with the aim line).

#include "platform/scene/game_object.h"

namespace game {

class BlockedTint : public Behaviour {
 public:
  void LateUpdate() override;
  void Fields(FieldVisitor& v) override {
    v("freeColor", freeColor);
    v("blockedColor", blockedColor);
  }

  Rgba freeColor{0.3f, 0.9f, 0.5f, 1};
  Rgba blockedColor{0.9f, 0.2f, 0.2f, 1};
};

}  // namespace game
