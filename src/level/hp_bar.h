#pragma once
// HpBar: a bar that follows one character's hit points after every frame's updates, and hides
// itself once they reach 0. A revive shows it again (ShowBarsOf, from every level load).

#include "platform/ui/ui_widgets.h"

namespace game {

class AbilityHealth;
class World;

class HpBar : public Behaviour {
 public:
  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;
  // Shows again every bar of `world` that follows `health`, hidden ones included: a character
  // brought back to life has its bar back.
  static void ShowBarsOf(World& world, const AbilityHealth& health);

  Ref<AbilityHealth> _health;  // the health shown
  Ref<Image> image;            // the filled part
  float _value = 0;            // last hit points read
  float _maxvalue = 0;         // last maximum read
};

}  // namespace game
