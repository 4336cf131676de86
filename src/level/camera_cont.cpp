#include "level/camera_cont.h"

#include "platform/scene/transform.h"

namespace game {

void CameraCont::Update() {
  if (!CharacterTransform) return;
  Transform& self = transform();
  const Vec3 target = CharacterTransform->position() + offset - Distance * self.forward();
  // Scaled time: the camera slows with the game while the player aims.
  const float t = math::Clamp01(smoothSpeed * time().deltaTime);
  const Vec3 current = self.position();
  self.SetPosition(current + (target - current) * t);
}

}  // namespace game
