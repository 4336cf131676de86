/*
 * Registers a body with the physics world while it is enabled and passes velocity, force and sleep
 * calls on to its Bullet body. The valid handle guards these calls: without it, setters do nothing
 * and getters return zero or false. Velocity and force calls first refresh the body's settings and
 * finally wake the body, since Bullet does not move a sleeping one.
 */
#include "platform/physics/rigidbody.h"

#include "platform/physics/detail/physics_engine.h"
#include "platform/physics/physics_world.h"

namespace game {
namespace {
btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
}  // namespace

Rigidbody::~Rigidbody() {
  if (_handle.valid()) _physics->Remove(*this);
}

void Rigidbody::OnEnable() {
  if (!world() || _handle.valid()) return;
  PhysicsWorld::Of(*this).Add(*this);
}

void Rigidbody::OnDisable() {
  if (_handle.valid()) _physics->Remove(*this);
}

void Rigidbody::Fields(FieldVisitor& v) {
  v("mass", mass);
  v("drag", drag);
  v("angularDrag", angularDrag);
  v("useGravity", useGravity);
  v("isKinematic", isKinematic);
}

Vec3 Rigidbody::velocity() const {
  return _handle.valid() ? FromBt(_physics->_engine->Body(_handle.index)->getLinearVelocity()) : Vec3(0);
}

void Rigidbody::SetVelocity(Vec3 v) {
  if (!_handle.valid() || isKinematic) return;
  _physics->_engine->RefreshBodySettings(_handle.index);
  btRigidBody* b = _physics->_engine->Body(_handle.index);
  b->setLinearVelocity(ToBt(v));
  b->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
  return _handle.valid() ? FromBt(_physics->_engine->Body(_handle.index)->getAngularVelocity()) : Vec3(0);
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  if (!_handle.valid() || isKinematic) return;
  _physics->_engine->RefreshBodySettings(_handle.index);
  btRigidBody* b = _physics->_engine->Body(_handle.index);
  b->setAngularVelocity(ToBt(w));
  b->activate(true);
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (!_handle.valid() || isKinematic) return;
  _physics->_engine->RefreshBodySettings(_handle.index);  // mass set since the last step counts
  btRigidBody* b = _physics->_engine->Body(_handle.index);
  if (b->getInvMass() == 0) return;  // switched to kinematic since the last step
  // Bullet keeps the inverse mass, so the mass is its reciprocal; the zero case has to be gone by
  // here.
  const float m = 1.0f / b->getInvMass();
  switch (mode) {
    case ForceMode::Force:
      b->applyCentralForce(ToBt(force));
      break;
    case ForceMode::Acceleration:
      // Bullet divides a force by the mass, so multiplying first cancels it: for 4 kg, an
      // acceleration of 3 becomes a force of 12 and acts as 3 again.
      b->applyCentralForce(ToBt(force * m));
      break;
    case ForceMode::Impulse:
      // Changes the velocity at once by impulse over mass: 6 newton-seconds on 2 kg add 3 m/s.
      b->applyCentralImpulse(ToBt(force));
      break;
    case ForceMode::VelocityChange:
      b->setLinearVelocity(b->getLinearVelocity() + ToBt(force));
      break;
  }
  b->activate(true);
}

bool Rigidbody::IsSleeping() const {
  // A body that Bullet has only marked as wanting deactivation does not count as asleep yet.
  return _handle.valid() && !isKinematic &&
         _physics->_engine->Body(_handle.index)->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
  if (_handle.valid()) _physics->_engine->Body(_handle.index)->activate(true);
}

}  // namespace game
