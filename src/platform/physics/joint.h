#pragma once
// Joint: ties the Rigidbody on its own object to `connectedBody` (or to the world when none) at
// `anchor`. The pose of both bodies when the joint is made is its rest pose. A joint is in force
// while it is enabled, its object is active and both bodies are in the physics world; it is made
// (again) at the next physics step after that becomes true. Linked bodies do not collide.

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace game {

class HingeJoint;

class Joint : public Behaviour {
 public:
  ~Joint() override;

  // The other body; none ties the body to the world.
  Ref<Rigidbody> connectedBody;
  // Pivot in the object's local space (scaled with the object). Default (0, 0, 0).
  Vec3 anchor{0, 0, 0};
  // Main axis in the object's local space: the hinge's axis, the cone's twist axis. Default (1, 0, 0).
  Vec3 axis{1, 0, 0};

  // Whether the joint is in force in the simulation now.
  bool active() const;

  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

 protected:
  Joint() = default;
  Joint(const Joint&) = default;

 private:
  friend class PhysicsWorld;
  friend class detail::PhysicsEngine;
  friend class HingeJoint;
  detail::PhysicsHandle _handle;
  PhysicsWorld* _physics = nullptr;
};

// A hinge: the bodies turn about `axis` only, optionally between two angles.
class HingeJoint : public Joint {
 public:
  // Whether minAngle/maxAngle hold. Default false.
  bool useLimits = false;
  // Limits in degrees about `axis`, measured from the rest pose. Defaults -45 and 45.
  float minAngle = -45.0f;
  float maxAngle = 45.0f;

  // The current angle in degrees about the axis, from the rest pose (0 while not active).
  float angle() const;
  void Fields(FieldVisitor& v) override;
};

// A cone-twist joint (shoulders, hips, neck): `axis` may swing within a cone and twist about
// itself within a range.
class ConeTwistJoint : public Joint {
 public:
  // Half-angles of the swing cone in degrees, about the two axes across `axis`. Defaults 45.
  float swingLimit1 = 45.0f;
  float swingLimit2 = 45.0f;
  // Half-range of the twist about `axis` in degrees. Default 20.
  float twistLimit = 20.0f;

  void Fields(FieldVisitor& v) override;
};

}  // namespace game
