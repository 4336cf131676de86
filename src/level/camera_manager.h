#pragma once
// The scene-wide holder of the main camera, found through its Singleton.

#include "framework/singleton.h"
#include "platform/render/camera.h"

namespace game {

class CameraManager : public Singleton<CameraManager> {
 public:
  void Fields(FieldVisitor& v) override { v("mainCamera", mainCamera); }

  Ref<Camera> mainCamera;  // the camera that labels and bars face
};

}  // namespace game
