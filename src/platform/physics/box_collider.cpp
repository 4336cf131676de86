/*
 * Adds `size` to the visited collider fields and packs the box into a local-space description with
 * no scale applied.
 */
#include "platform/physics/box_collider.h"

namespace game {

void BoxCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  v("size", size);
}

detail::ShapeDesc BoxCollider::Describe() const {
  detail::ShapeDesc d;
  d.kind = detail::ShapeKind::Box;
  d.center = center;
  d.size = size;
  d.isTrigger = isTrigger;
  return d;
}

}  // namespace game
