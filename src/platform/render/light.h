#pragma once
// Light: the scene's directional light (the sun), shining along its object's forward axis, with an
// optional shadow map, and the ambient light of the scene. With several enabled lights the first
// registered one is used.

#include "platform/scene/behaviour.h"

namespace game {

class Light : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  Rgba color{1.0f, 0.96f, 0.90f, 1.0f};
  float intensity = 0.7f;
  bool shadows = true;
  float shadowStrength = 0.6f;                 // 0 no darkening .. 1 black shadows
  Rgba ambientColor{0.40f, 0.43f, 0.50f, 1.0f};  // added to every lit surface

 private:
  bool _registered = false;
};

}  // namespace game
