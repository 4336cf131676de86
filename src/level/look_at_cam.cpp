/*
 * Copies the main camera's orientation instead of aiming at its position, so labels across the
 * screen stay parallel; without a camera nothing turns.
 */
#include "level/look_at_cam.h"

#include "level/camera_manager.h"

namespace game {

void LookAtCam::Start() {
  if (CameraManager* manager = CameraManager::Instance(*world())) cameraToLookAt = manager->mainCamera;
}

void LookAtCam::Update() {
  if (!cameraToLookAt) return;
  const Quat q = cameraToLookAt->transform().rotation();
  Transform& self = transform();
  self.LookAt(self.position() + q * Vec3(0, 0, -1), q * Vec3(0, 1, 0));
}

}  // namespace game
