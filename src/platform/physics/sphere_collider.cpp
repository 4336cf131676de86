/*
 * Describes the sphere by its unscaled centre and radius; the object's scale comes in when
 * PlaceShape puts it in the world.
 */
#include "platform/physics/sphere_collider.h"

namespace game {

void SphereCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  v("radius", radius);
}

detail::ShapeDesc SphereCollider::Describe() const {
  detail::ShapeDesc d;
  d.kind = detail::ShapeKind::Sphere;
  d.center = center;
  d.radius = radius;
  d.isTrigger = isTrigger;
  return d;
}

}  // namespace game
