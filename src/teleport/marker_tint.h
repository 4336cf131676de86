#pragma once
// MarkerTint: colours the teleport marker's visible part by what a release would do there — ready
// (clear of walls and within range), out of range, or blocked by a wall — so that the player sees
// it on the marker itself and not only on the aim line.

#include "platform/scene/game_object.h"

namespace game {

class TeleportAbility;

class MarkerTint : public Behaviour {
 public:
  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

  Rgba readyColor{0.25f, 0.9f, 0.45f, 1};
  Rgba outOfRangeColor{1, 0.65f, 0.1f, 1};
  Rgba blockedColor{0.95f, 0.15f, 0.15f, 1};

 private:
  Ref<TeleportAbility> _teleport;  // the player's, found on first use
};

}  // namespace game
