#pragma once
// Copies chosen position axes, and optionally rotation and scale, from one of several source
// objects every frame.

#include <vector>

#include "platform/scene/game_object.h"

namespace game {


class ObjectTransformCopy : public Behaviour {
 public:
  void Update() override;
  void Fields(FieldVisitor& v) override {
    v("x", x); v("y", y); v("z", z);
    v("coord_x", coord_x); v("coord_y", coord_y); v("coord_z", coord_z);
    v("copyRotation", copyRotation); v("copyScale", copyScale);
    v("indObj", indObj); v("surfaceObject", surfaceObject);
  }

  bool x = false, y = false, z = false;
  float coord_x = 0, coord_y = 0, coord_z = 0;
  bool copyRotation = false, copyScale = false;
  int indObj = 0;
  std::vector<Ref<GameObject>> surfaceObject;
};

}  // namespace game
