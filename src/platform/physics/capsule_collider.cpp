/*
 * Visits the capsule's fields and packs them into a local-space shape, guarding `direction` both
 * on enabling and on describing.
 */
#include "platform/physics/capsule_collider.h"

#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace game {

void CapsuleCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  v("radius", radius);
  v("height", height);
  v("direction", direction);
}

void CapsuleCollider::OnEnable() {
  if (direction < 0 || direction > 2) {
    Log::ErrorF("CapsuleCollider on \"{}\": direction {} is not 0 (X), 1 (Y) or 2 (Z); using 1", gameObject().name(),
                direction);
    direction = 1;
  }
  Collider::OnEnable();
}

detail::ShapeDesc CapsuleCollider::Describe() const {
  detail::ShapeDesc d;
  d.kind = detail::ShapeKind::Capsule;
  d.center = center;
  d.radius = radius;
  d.height = height;
  // The field may change after OnEnable, and Describe runs again at each physics step, so an
  // out-of-range axis falls back to Y here too.
  d.axis = direction < 0 || direction > 2 ? 1 : direction;
  d.isTrigger = isTrigger;
  return d;
}

}  // namespace game
