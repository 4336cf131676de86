#pragma once
// HpBar: a bar that follows one character's hit points after every frame's updates, and hides
// itself once they reach 0.

#include "platform/ui/ui_widgets.h"

namespace game {

class AbilityHealth;

class HpBar : public Behaviour {
 public:
  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

  Ref<AbilityHealth> _health;  // the health shown
  Ref<Image> image;            // the filled part
  float _value = 0;            // last hit points read
  float _maxvalue = 0;         // last maximum read
};

}  // namespace game
