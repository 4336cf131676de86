#pragma once
// EscapeLevel: the level exit. When the player's character enters it the level is won: the stored
// progress advances (back to the first level after the last), the win is reported, the teleport is
// paused and the win screen shown.

#include "platform/scene/behaviour.h"

namespace game {

class VictoryUi;

class EscapeLevel : public Behaviour {
 public:
  void OnTriggerEnter(Collider& other) override;
  void Fields(FieldVisitor& v) override;

  Ref<VictoryUi> victoryUi;  // handed over by the level when its copy is made
};

}  // namespace game
