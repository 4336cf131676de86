#pragma once
// CapsuleCollider: a cylinder with hemispherical ends along one local axis, `height` from end to end
// (caps included; never shorter than two radii).

#include "platform/physics/collider.h"

namespace game {

class CapsuleCollider : public Collider {
 public:
  // Radius in local units (scaled by the larger scale across the axis). Default 0.5.
  float radius = 0.5f;
  // End-to-end length in local units (scaled along the axis). Default 2.
  float height = 2.0f;
  // Local axis of the capsule: 0 = X, 1 = Y, 2 = Z. Default 1.
  int direction = 1;

  void OnEnable() override;
  void Fields(FieldVisitor& v) override;
  detail::ShapeDesc Describe() const override;
};

}  // namespace game
