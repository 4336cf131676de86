#pragma once
// Makes the camera trail the player's character smoothly, without turning it.

#include "platform/scene/behaviour.h"
#include "platform/scene/transform.h"

namespace game {

class CameraCont : public Behaviour {
 public:
  void Update() override;
  void Fields(FieldVisitor& v) override {
    v("CharacterTransform", CharacterTransform);
    v("Distance", Distance);
    v("offset", offset);
    v("smoothSpeed", smoothSpeed);
  }

  Ref<Transform> CharacterTransform;
  float Distance = 5;     // how far behind the followed point, along the camera's view
  Vec3 offset{0, 0, 0};   // added to the followed position before stepping back
  float smoothSpeed = 5;  // fraction of the remaining way covered per second of game time
};

}  // namespace game
