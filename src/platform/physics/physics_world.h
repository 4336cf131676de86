#pragma once
// PhysicsWorld: the world's physics service — colliders, rigid bodies, joints, queries and contacts.
//
// Game code reaches it from any component with `PhysicsWorld::Of(*this)`:
//
//   if (auto hit = PhysicsWorld::Of(*this).Raycast(origin, dir, 10000, mask)) ... hit->point ...
//
// Queries are exact for the three collider shapes, see trigger colliders too, read each collider's
// current layer (so a layer change counts for the very next query) and ignore colliders that are
// disabled or on inactive objects. Before each query and each step, colliders whose transform moved
// are brought up to date.
//
// The frame's physics phase runs fixed steps of ProjectSettings::fixedTimeStep seconds of game time
// from an accumulator (slowed time runs fewer steps, at most kMaxStepsPerFrame a frame). Each step
// syncs moved transforms, steps the simulation, writes dynamic bodies back to their transforms and
// then dispatches trigger and collision enter/exit, so handlers may move, deactivate or destroy
// objects.
//
// Contacts: a trigger pair (either collider a trigger) needs a rigid body on one side (kinematic
// counts); a collision pair (both solid) needs a dynamic body on one side; both need their layers to
// collide in ProjectSettings. Colliders of one rigid body never contact each other. Events go to the
// enabled behaviours of each collider's object and of its rigid body's object, exits before enters,
// pairs in the order of their colliders' creation. A pair whose collider was disabled, deactivated or
// destroyed since the last step produces no further event.

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/layer_set.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/physics/raycast_hit.h"
#include "platform/scene/world.h"

namespace game {

class Collider;
class Component;
class Joint;
class Rigidbody;

namespace detail {
class PhysicsEngine;
}

class PhysicsWorld final : public WorldService {
 public:
  // Most fixed steps one frame runs; the rest of a long frame's time is dropped.
  static constexpr int kMaxStepsPerFrame = 8;
  // Gravity in metres per second², world space.
  static constexpr Vec3 kGravity{0, -9.81f, 0};

  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;

  // The physics of the component's world. A component outside any world (a template) gets an empty
  // stand-in, after an error in the log.
  static PhysicsWorld& Of(const Component& component);
  static PhysicsWorld& Of(World& world) { return world.GetService<PhysicsWorld>(); }

  // --- queries ---
  // The closest collider that a ray from `origin` along `direction` (any length) enters within
  // maxDistance metres, on `layers`. A ray starting inside a collider does not hit it; one starting
  // on a surface (within 0.1 mm) and heading inward hits it at distance 0. A zero direction hits
  // nothing. Ties go to the collider created first.
  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                    LayerSet layers = LayerSet::All());
  // The closest collider that a sphere of `radius` moving from `origin` along `direction` touches
  // within maxDistance. A collider the sphere touches at its start is hit at distance 0; with a zero
  // direction only those count.
  std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance = kInfinity,
                                       LayerSet layers = LayerSet::All());
  // Every collider on `layers` that touches the sphere, in the order the colliders were created,
  // written into `results` (cleared first; reuse it to avoid allocations). Returns the count.
  int OverlapSphere(Vec3 center, float radius, LayerSet layers, std::vector<Ref<Collider>>& results);
  // The same into a new list.
  std::vector<Ref<Collider>> OverlapSphere(Vec3 center, float radius, LayerSet layers = LayerSet::All());

  // --- simulation ---
  // Runs the fixed steps due for `deltaSeconds` of game time (the frame's physics phase calls this).
  void Advance(float deltaSeconds);
  // Runs one fixed step of `seconds` now: sync, simulate, write back, dispatch contacts.
  void StepOnce(float seconds);
  // Brings colliders and bodies whose transforms moved up to date (queries and steps call this).
  void SyncTransforms();

  // Counts for tests and the debug dump.
  int colliderCount() const;
  int rigidbodyCount() const;
  int activeJointCount() const;
  // Fixed steps run since the world was made.
  long stepCount() const { return _stepCount; }

  static constexpr float kInfinity = 1e30f;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class Joint;
  friend class HingeJoint;

  void Add(Collider& c);
  void Remove(Collider& c);
  void Add(Rigidbody& b);
  void Remove(Rigidbody& b);
  void Add(Joint& j);
  void Remove(Joint& j);

  World& _world;
  std::unique_ptr<detail::PhysicsEngine> _engine;
  double _accumulator = 0;
  long _stepCount = 0;
};

}  // namespace game
