/*
 * Ties a collider's enabled time to its slot in the physics world; a valid handle means registered
 * and guards the uses of `_physics`.
 */
#include "platform/physics/collider.h"

#include "platform/physics/detail/physics_engine.h"
#include "platform/physics/physics_world.h"

namespace game {

Collider::~Collider() {
  // Covers destruction while still registered, which would leave the engine a dangling pointer.
  if (_handle.valid()) _physics->Remove(*this);
}

void Collider::OnEnable() {
  if (!world() || _handle.valid()) return;
  PhysicsWorld::Of(*this).Add(*this);
}

void Collider::OnDisable() {
  if (_handle.valid()) _physics->Remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  return _handle.valid() ? _physics->_engine->BodyOf(_handle.index) : nullptr;
}

void Collider::GetBounds(Vec3& min, Vec3& max) const {
  if (!_handle.valid()) {
    min = max = transform().position();
    return;
  }
  const auto& e = _physics->_engine->collider(_handle.index);
  // Bounds from the last placement; nothing is synced here.
  min = e.shape.aabbMin;
  max = e.shape.aabbMax;
}

void Collider::Fields(FieldVisitor& v) {
  v("center", center);
  v("isTrigger", isTrigger);
}

}  // namespace game
