#pragma once
// SphereCollider: a sphere around `center`; its radius grows with the largest axis of the scale.

#include "platform/physics/collider.h"

namespace game {

class SphereCollider : public Collider {
 public:
  // Radius in local units. Default 0.5.
  float radius = 0.5f;

  void Fields(FieldVisitor& v) override;
  detail::ShapeDesc Describe() const override;
};

}  // namespace game
