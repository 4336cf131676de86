#pragma once
// BoxCollider: an oriented box around `center`, `size` long on each local axis (before scale).

#include "platform/physics/collider.h"

namespace game {

class BoxCollider : public Collider {
 public:
  // Full edge lengths in local units. Default (1, 1, 1).
  Vec3 size{1, 1, 1};

  void Fields(FieldVisitor& v) override;
  detail::ShapeDesc Describe() const override;
};

}  // namespace game
