#pragma once
// What the physics engine's own files share: the Bullet objects of a PhysicsEngine, how Bullet
// objects point back at its slots, the conversions to and from Bullet's types, and the distances
// of the searches. Only physics_engine.cpp, physics_contacts.cpp and physics_queries.cpp include it.

#include <btBulletDynamicsCommon.h>

#include "platform/core/math.h"
#include "platform/physics/detail/physics_engine.h"

namespace game::detail {

// What a Bullet object stands for: user index 1 = one collider, 2 = a rigid body; user index 2 is
// the slot.
inline constexpr int kOwnCollider = 1, kBodyObject = 2;
// Rays and sweeps longer than this are cut for the broadphase (metres).
inline constexpr float kFarDistance = 1e5f;
// The broadphase's bounds may end exactly on a surface, and its tests are strict: candidate searches
// reach this much further (metres); the exact test then applies the real limits.
inline constexpr float kBroadphaseSlack = 1e-3f;
// A query tree's leaf is this much larger than its collider's bounds, so that small moves of a body
// leave the tree as it is (metres).
inline constexpr float kLeafMargin = 0.05f;

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform Pose(Vec3 p, Quat q) { return btTransform(ToBt(q), ToBt(p)); }

// Narrowphase hook: pairs the filter let in earlier are checked again each step, so that a layer
// change or a new trigger flag counts; a refused pair loses its stale contact points.
struct Dispatcher : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  PhysicsEngine* engine = nullptr;
};

// The broadphase adds a pair once, when two bounds begin to overlap, so it may only refuse pairs
// that can never contact: two colliders without rigid bodies (a collider that gains or loses a body
// gets a new Bullet object). Everything that can change (layers, triggers, body kinds) is decided
// per step in NearCallback.
struct PairFilter : btOverlapFilterCallback {
  const PhysicsEngine* engine = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return engine->CouldEverPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                 static_cast<const btCollisionObject*>(p1->m_clientObject));
  }
};

// Bullet's contact and pair-algorithm pools: its default of 4,096 each holds 4.4 MB, where a level's
// few dozen bodies and a ragdoll or two touch at most a few hundred pairs; past the pool Bullet
// takes more from the heap, so a crowded level still works.
inline btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

struct PhysicsEngine::Bullet {
  btDefaultCollisionConfiguration configuration{PoolSizes()};
  Dispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  PairFilter filter;
  btManifoldArray manifolds;
  // Queries search these, one bounding-volume tree per layer, so that a query for a few layers
  // never walks the colliders of the others. Leaves hold the exact shapes' bounds.
  btDbvt layerTrees[32];
  btAlignedObjectArray<const btDbvtNode*> stack;  // kept between queries: no allocation
};

}  // namespace game::detail
