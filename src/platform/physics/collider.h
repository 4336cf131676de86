#pragma once
// Collider: the base of the shapes that take part in physics (BoxCollider, SphereCollider,
// CapsuleCollider). A collider is in the physics world while it is enabled and its object is active;
// it uses its object's world placement and lossy scale, and its object's layer (read at each query,
// so a layer change counts at once). Moving a transform moves its collider before the next query
// and the next step; shape fields (centre, size, isTrigger, ...) are read when the collider is
// enabled and at every physics step.

#include <cstdint>

#include "platform/physics/detail/shape_geometry.h"
#include "platform/scene/behaviour.h"

namespace game {

class PhysicsWorld;
class Rigidbody;

namespace detail {
class PhysicsEngine;

// A slot number in the physics world that a copy does not share: copying resets it.
struct PhysicsHandle {
  int index = -1;
  PhysicsHandle() = default;
  PhysicsHandle(const PhysicsHandle&) {}
  PhysicsHandle& operator=(const PhysicsHandle&) { return *this; }
  bool valid() const { return index >= 0; }
};
}  // namespace detail

class Collider : public Behaviour {
 public:
  ~Collider() override;

  // Centre of the shape in the object's local space (scaled with the object). Default (0, 0, 0).
  Vec3 center{0, 0, 0};
  // A trigger reports enter/exit and is seen by queries, but nothing bounces off it. Default false.
  bool isTrigger = false;

  // The rigid body this collider moves with (on its object or the nearest parent), or null.
  Rigidbody* attachedRigidbody() const;
  // Whether the collider is in the physics world now (enabled, object active, in a scene).
  bool registered() const { return _handle.valid(); }
  // World-space bounds of the shape as last synced (zero size while not registered).
  void GetBounds(Vec3& min, Vec3& max) const;

  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

  // The shape with this collider's fields, in local space (used by the physics world).
  virtual detail::ShapeDesc Describe() const = 0;

 protected:
  Collider() = default;
  Collider(const Collider&) = default;

 private:
  friend class PhysicsWorld;
  friend class detail::PhysicsEngine;
  detail::PhysicsHandle _handle;
  PhysicsWorld* _physics = nullptr;
};

}  // namespace game
