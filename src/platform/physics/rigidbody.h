#pragma once
// Rigidbody: makes its object's colliders (on the object and below it, up to the next Rigidbody)
// move as one body. A dynamic body is moved by the simulation, which writes its placement back to
// the transform after each step; moving the transform of a dynamic body teleports it. A kinematic
// body follows its transform and pushes dynamic bodies; it also lets triggers report contacts.
// Mass, isKinematic and useGravity are read when the body is enabled and at every physics step.

#include "platform/physics/collider.h"
#include "platform/scene/behaviour.h"

namespace game {

// How AddForce applies its vector.
enum class ForceMode {
  Force,          // newtons, spread over the next step (mass counts)
  Acceleration,   // metres per second², over the next step (mass ignored)
  Impulse,        // newton-seconds, at once (mass counts)
  VelocityChange  // metres per second, at once (mass ignored)
};

template <>
struct EnumNames<ForceMode> {
  static constexpr std::pair<ForceMode, const char*> values[] = {{ForceMode::Force, "Force"},
                                                                 {ForceMode::Acceleration, "Acceleration"},
                                                                 {ForceMode::Impulse, "Impulse"},
                                                                 {ForceMode::VelocityChange, "VelocityChange"}};
};

class Rigidbody : public Behaviour {
 public:
  ~Rigidbody() override;

  // Mass in kilograms; values below 0.001 count as 0.001. Default 1.
  float mass = 1.0f;
  // Linear damping per second (0 = none). Default 0.
  float drag = 0.0f;
  // Angular damping per second. Default 0.05.
  float angularDrag = 0.05f;
  // Whether gravity (-9.81 m/s² along Y) pulls the body. Default true.
  bool useGravity = true;
  // A kinematic body follows its transform and is not moved by forces. Default false.
  bool isKinematic = false;

  // Linear velocity in metres per second (world space); zero while not in the physics world.
  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  // Angular velocity in radians per second (world space).
  Vec3 angularVelocity() const;
  void SetAngularVelocity(Vec3 w);
  // Pushes the body through its centre; ignored for kinematic bodies and bodies not in the world.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  // Turns the body; same modes as AddForce, about world axes.
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  // True while the simulation has put the resting body to sleep.
  bool IsSleeping() const;
  void WakeUp();
  bool registered() const { return _handle.valid(); }

  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

 private:
  friend class PhysicsWorld;
  friend class detail::PhysicsEngine;
  detail::PhysicsHandle _handle;
  PhysicsWorld* _physics = nullptr;
};

}  // namespace game
