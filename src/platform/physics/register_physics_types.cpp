/*
 * Makes the physics components creatable by name and sets the ranges their numeric fields may take
 * in content.
 */
#include "platform/assets/field_ranges.h"
#include "platform/physics/physics.h"
#include "platform/scene/component_type_impl.h"

namespace game {

void RegisterPhysicsTypes() {
  ComponentTypes::Register<BoxCollider>("BoxCollider");
  ComponentTypes::Register<SphereCollider>("SphereCollider");
  ComponentTypes::Register<CapsuleCollider>("CapsuleCollider");
  ComponentTypes::Register<Rigidbody>("Rigidbody");
  // Only the concrete joints are registered; Joint itself has a protected constructor and serves
  // as their base.
  ComponentTypes::Register<HingeJoint>("HingeJoint");
  ComponentTypes::Register<ConeTwistJoint>("ConeTwistJoint");
  // Shapes far beyond a level's size, or of infinite mass, make the physics world's numbers overflow.
  const auto size = NumberRange::Between(0, kMaxContentDistance);
  // Centres are offsets and may be negative, so their range is symmetric, while sizes start at
  // zero.
  const auto place = NumberRange::Between(-kMaxContentDistance, kMaxContentDistance);
  // Ranges are keyed by the type names above and by the names the Fields methods use, so renaming
  // either means changing it here too.
  FieldRanges::Register("BoxCollider", "size", size);
  FieldRanges::Register("SphereCollider", "radius", size);
  FieldRanges::Register("CapsuleCollider", "radius", size);
  FieldRanges::Register("CapsuleCollider", "height", size);
  for (const char* collider : {"BoxCollider", "SphereCollider", "CapsuleCollider"})
    FieldRanges::Register(collider, "center", place);
  FieldRanges::Register("Rigidbody", "mass", NumberRange::AtLeast(0, 1e6));
  FieldRanges::Register("Rigidbody", "drag", NumberRange::AtLeast(0, 1e4));
  FieldRanges::Register("Rigidbody", "angularDrag", NumberRange::AtLeast(0, 1e4));
}

}  // namespace game
