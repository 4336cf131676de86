#pragma once
// Keeps its object (a label, a bar, an arrow) turned toward the main camera: forward opposite to
// the camera's view, up along the camera's up, the same for every such object.

#include "platform/render/camera.h"
#include "platform/scene/game_object.h"

namespace game {

class LookAtCam : public Behaviour {
 public:
  void Start() override;
  void Update() override;
  void Fields(FieldVisitor& v) override { v("cameraToLookAt", cameraToLookAt); }

  Ref<Camera> cameraToLookAt;  // read from CameraManager when the object starts
};

}  // namespace game
