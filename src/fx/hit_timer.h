#pragma once
// Flashes a hurt flash at a steady interval, as if the character were hit (demo scenes). A flash
// without a tinted object takes the first skinned mesh below it (a character spawned at start).

#include "fx/color_changer.h"

namespace game {

class HitTimer : public Behaviour {
 public:
  void OnEnable() override { StartRoutine(Hit()); }
  void Fields(FieldVisitor& v) override {
    v("target", target);
    v("intervalSeconds", intervalSeconds);
  }

  Ref<ColorChanger> target;
  float intervalSeconds = 1;  // game time

 private:
  Routine Hit();
};

}  // namespace game
