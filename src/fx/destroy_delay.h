#pragma once
// Hands its object back to the instance pool a while after every enabling.

#include "platform/scene/behaviour.h"

namespace game {

class DestroyDelay : public Behaviour {
 public:
  void OnEnable() override { StartRoutine(DestroyAfterDelay()); }
  void Fields(FieldVisitor& v) override { v("TimeToDestroy", TimeToDestroy); }

  float TimeToDestroy = 5;  // seconds of game time

 private:
  Routine DestroyAfterDelay();
};

}  // namespace game
