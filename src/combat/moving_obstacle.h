#pragma once
// MovingObstacle: carries its object back and forth between two marked points at a steady speed,
// turning back within 0.5 of either end. The ends are read once, when the object is created.

#include "platform/scene/behaviour.h"

namespace game {

class MovingObstacle : public Behaviour {
 public:
  void Awake() override;
  void Update() override;
  void Fields(FieldVisitor& v) override;

  Ref<GameObject> startPos;   // first end of the path
  Ref<GameObject> finishPos;  // the other end
  float Speed = 5;            // world units per game second
  Vec3 _targetStart{0, 0, 0};
  Vec3 _targetFinish{0, 0, 0};
  Vec3 _target{0, 0, 0};  // the end being travelled toward
};

}  // namespace game
