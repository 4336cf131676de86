#pragma once
// Collision: what OnCollisionEnter/Exit hand a behaviour about the other side of a contact.
// Valid for the duration of the call.

#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace game {

class Collider;
class Rigidbody;
class GameObject;

struct Collision {
  // The other collider, its rigid body (none for a static collider) and its object.
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;
  Ref<GameObject> gameObject;
  // The deepest contact point in world space; for an exit, the last one seen.
  Vec3 point{0, 0, 0};
  // Unit normal at the contact, pointing from the other collider towards this one.
  Vec3 normal{0, 1, 0};
  // Velocity of the other body relative to this one, metres per second.
  Vec3 relativeVelocity{0, 0, 0};
};

}  // namespace game
