#include "platform/physics/physics.h"
#include "platform/scene/component_type_impl.h"

namespace game {

void RegisterPhysicsTypes() {
  ComponentTypes::Register<BoxCollider>("BoxCollider");
  ComponentTypes::Register<SphereCollider>("SphereCollider");
  ComponentTypes::Register<CapsuleCollider>("CapsuleCollider");
  ComponentTypes::Register<Rigidbody>("Rigidbody");
  ComponentTypes::Register<HingeJoint>("HingeJoint");
  ComponentTypes::Register<ConeTwistJoint>("ConeTwistJoint");
}

}  // namespace game
