/*
 * Turns uneven frame times into fixed physics steps and forwards queries and registrations to the
 * engine. The physics phase calls Advance, which fills the accumulator and runs StepOnce for each
 * step due. Queries sync moved transforms before asking the engine, so their answers do not wait
 * for the next step. Components receive their back pointer here when they are added and are
 * removed through it later.
 */
#include "platform/physics/physics_world.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/physics/collider.h"
#include "platform/physics/detail/physics_engine.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigidbody.h"

namespace game {

PhysicsWorld::PhysicsWorld(World& world) : _world(world), _engine(std::make_unique<detail::PhysicsEngine>()) {
  // The hook captures this, so the PhysicsWorld has to outlive the hook's last call.
  world.AddPhaseHook(Phase::Physics, [this] { Advance(_world.time.deltaTime); });
}

// Defined here because unique_ptr needs the complete PhysicsEngine to delete it, and the header
// only forward-declares that class.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Of(const Component& component) {
  if (World* w = component.world()) return w->GetService<PhysicsWorld>();
  Log::Error("Physics used by a component outside the scene (a template); it sees an empty world", &component);
  // Never freed: components of templates may hold it until the process ends.
  static World* standIn = new World();
  return standIn->GetService<PhysicsWorld>();
}

// ---------------------------------------------------------------- queries

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerSet layers) {
  SyncTransforms();
  return _engine->Raycast(origin, direction, maxDistance, layers);
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                                   LayerSet layers) {
  SyncTransforms();
  return _engine->SphereCast(origin, radius, direction, maxDistance, layers);
}

int PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerSet layers, std::vector<Ref<Collider>>& results) {
  SyncTransforms();
  _engine->OverlapSphere(center, radius, layers, results);
  // The count is the whole list's size, so it relies on the engine clearing what the caller passed
  // in.
  return static_cast<int>(results.size());
}

std::vector<Ref<Collider>> PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerSet layers) {
  std::vector<Ref<Collider>> out;
  OverlapSphere(center, radius, layers, out);
  return out;
}

// ---------------------------------------------------------------- simulation

void PhysicsWorld::Advance(float deltaSeconds) {
  float step = ProjectSettings::Get().fixedTimeStep;
  // Written as a negated range so that NaN, which fails both comparisons, also falls back to 0.02
  // s.
  if (!(step >= 1e-4f && step <= 1.0f)) {
    static bool reported = false;
    if (!reported) Log::ErrorF("Physics: fixed time step {} s is out of range; using 0.02 s", step);
    reported = true;
    step = 0.02f;
  }
  // A NaN let into the accumulator would make every later comparison false and stop the stepping
  // for good.
  if (!(deltaSeconds > 0) || !std::isfinite(deltaSeconds)) return;
  _accumulator += deltaSeconds;
  int steps = 0;
  // The small slack keeps frames of exactly one step from drifting by rounding.
  while (_accumulator + 1e-6 >= step) {
    // From an empty accumulator, a 0.5 s frame at a 0.02 s step has 25 steps due: eight run and
    // the remaining 0.34 s is dropped, so a backlog cannot build up over slow frames.
    if (steps == kMaxStepsPerFrame) {
      _accumulator = 0;
      break;
    }
    StepOnce(step);
    _accumulator -= step;
    ++steps;
  }
  // The slack can run a step up to 1e-6 s early, which leaves a tiny negative remainder.
  if (_accumulator < 0) _accumulator = 0;
}

void PhysicsWorld::StepOnce(float seconds) {
  _engine->Sync(true);
  _engine->Simulate(seconds);
  ++_stepCount;
  // Dispatched after the count goes up, so a handler that reads stepCount sees this step included.
  _engine->DispatchContacts();
}

void PhysicsWorld::SyncTransforms() { _engine->Sync(false); }

int PhysicsWorld::colliderCount() const { return _engine->colliderCount(); }
int PhysicsWorld::rigidbodyCount() const { return _engine->bodyCount(); }
int PhysicsWorld::activeJointCount() const { return _engine->activeJointCount(); }

// ---------------------------------------------------------------- registration

void PhysicsWorld::Add(Collider& c) {
  c._physics = this;
  _engine->AddCollider(c);
}
void PhysicsWorld::Remove(Collider& c) { _engine->RemoveCollider(c._handle.index); }
void PhysicsWorld::Add(Rigidbody& b) {
  b._physics = this;
  _engine->AddBody(b);
}
void PhysicsWorld::Remove(Rigidbody& b) { _engine->RemoveBody(b._handle.index); }
void PhysicsWorld::Add(Joint& j) {
  j._physics = this;
  _engine->AddJoint(j);
}
void PhysicsWorld::Remove(Joint& j) { _engine->RemoveJoint(j._handle.index); }

}  // namespace game
