#pragma once
// The hurt flash: tints a skinned mesh toward a hurt colour and fades it back over a fixed time,
// while its own object pulses in scale once.

#include "combat/i_hurt_flash.h"
#include "platform/scene/game_object.h"

namespace game {

class ColorChanger : public Behaviour, public IHurtFlash {
 public:
  void Start() override;
  void Update() override;
  // Starts a flash and a pulse; the health ability calls it on every hit.
  void colorChange() override;
  void Fields(FieldVisitor& v) override {
    v("objectPicker", objectPicker);
    v("objectColorReference", objectColorReference);
    v("startColor", startColor);
    v("hurtColor", hurtColor);
    v("timeChange", timeChange);
    v("TargetScale", TargetScale);
  }

  Ref<GameObject> objectPicker;  // carries the skinned mesh whose colour is tinted
  bool objectColorReference = false;
  Rgba startColor{1, 1, 1, 1};
  Rgba hurtColor{1, 0, 0, 1};
  float timeChange = 1;  // the countdown in game seconds; before the first start, the duration
  Vec3 TargetScale{1.2f, 1.2f, 1.2f};
  float time = 0;        // the flash duration, taken from timeChange at start
  bool _rise = false;
  bool isRise = false;
  bool itsTimetoChange = false;

 private:
  void Pulse(float deltaTime);
  void SetColor(const Rgba& c);
};

}  // namespace game
