#pragma once
// The physics module's public face: include this from game code.

#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/raycast_hit.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"

namespace game {

// Registers the physics components with the content loader under their class names
// ("BoxCollider", "SphereCollider", "CapsuleCollider", "Rigidbody", "HingeJoint", "ConeTwistJoint").
void RegisterPhysicsTypes();

}  // namespace game
