/*
 * Registers a joint with the physics world while it is enabled, using the valid handle as the mark
 * that a removal is still due, and reads a hinge's angle from the engine's constraint.
 */
#include "platform/physics/joint.h"

#include "platform/physics/detail/physics_engine.h"
#include "platform/physics/physics_world.h"

namespace game {

Joint::~Joint() {
  if (_handle.valid()) _physics->Remove(*this);
}

void Joint::OnEnable() {
  if (!world() || _handle.valid()) return;
  PhysicsWorld::Of(*this).Add(*this);
}

void Joint::OnDisable() {
  if (_handle.valid()) _physics->Remove(*this);
}

bool Joint::active() const { return _handle.valid() && _physics->_engine->Constraint(_handle.index) != nullptr; }

void Joint::Fields(FieldVisitor& v) {
  v("connectedBody", connectedBody);
  v("anchor", anchor);
  v("axis", axis);
}

float HingeJoint::angle() const {
  if (!active()) return 0;
  // The cast is unchecked, so it holds only if the engine built a btHingeConstraint for this
  // joint. Bullet gives the angle in radians.
  auto* hinge = static_cast<btHingeConstraint*>(_physics->_engine->Constraint(_handle.index));
  return glm::degrees(hinge->getHingeAngle());
}

void HingeJoint::Fields(FieldVisitor& v) {
  Joint::Fields(v);
  v("useLimits", useLimits);
  v("minAngle", minAngle);
  v("maxAngle", maxAngle);
}

void ConeTwistJoint::Fields(FieldVisitor& v) {
  Joint::Fields(v);
  v("swingLimit1", swingLimit1);
  v("swingLimit2", swingLimit2);
  v("twistLimit", twistLimit);
}

}  // namespace game
