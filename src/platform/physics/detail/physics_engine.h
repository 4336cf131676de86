#pragma once
// PhysicsEngine: the Bullet adapter behind PhysicsWorld (physics_engine.cpp, physics_contacts.cpp,
// physics_queries.cpp). Only .cpp files of the physics module include this header.
//
// Layout in Bullet: a solid collider without a rigid body is a static collision object of its own;
// a Rigidbody is a btRigidBody whose compound shape holds the solid colliders attached to it; a
// trigger collider is always an object of its own (no contact response) that follows its transform,
// so that a trigger never pushes anything. Queries take candidates from a bounding-volume tree per
// layer (a layer change moves the collider's leaf before the next query) and the answer from the
// exact geometry of shape_geometry.h. Contacts are read from Bullet's manifolds after
// each step and turned into enter/exit events by comparing with the previous step's touching pairs.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/layer_set.h"
#include "platform/core/slot_list.h"
#include "platform/physics/collision.h"
#include "platform/physics/detail/shape_geometry.h"
#include "platform/physics/raycast_hit.h"

namespace game {
class Behaviour;
class Collider;
class Joint;
class Rigidbody;
class Transform;
class GameObject;
}  // namespace game

namespace game::detail {

// Contact points closer than this count as touching (metres; Bullet keeps points up to about 2 cm).
inline constexpr float kContactOffset = 0.005f;
// Collision margin of box shapes in the simulation; queries use the exact box (metres).
inline constexpr float kBoxMargin = 0.004f;

struct ColliderEntry {
  Collider* collider = nullptr;  // null while the slot is free
  Transform* transform = nullptr;
  std::uint32_t generation = 1;  // bumped when the slot is freed
  std::int32_t order = 0;        // creation order: the component's instance id
  int body = -1;                 // attached BodyEntry, or -1
  int child = -1;                // index in the body's compound (solid attached colliders)
  ShapeDesc desc;
  WorldShape shape;
  Vec3 placedScale{1, 1, 1};
  std::unique_ptr<btCollisionShape> btShape;
  std::unique_ptr<btCollisionObject> object;  // own object (static solid or trigger)
};

// What every sync reads of each collider, packed apart from the rest so that the scans for moved
// transforms and changed layers touch little memory.
struct ColliderHot {
  const Transform* transform = nullptr;  // null while the slot is free
  const GameObject* object = nullptr;
  int watch = -1;              // the TransformWatch of its transform
  bool moved = false;          // its transform moved since it was last placed
  int layer = 0;               // the layer whose query tree holds the collider
  btDbvtNode* leaf = nullptr;  // in that tree; its data is the collider's slot
};

struct BodyEntry {
  Rigidbody* rigidbody = nullptr;  // null while the slot is free
  Transform* transform = nullptr;
  std::uint32_t generation = 1;
  int depth = 0;  // in the hierarchy: parents write back before children
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<int> children;  // solid colliders, in compound order
  std::vector<int> triggers;  // trigger colliders that move with this body
  int watch = -1;             // the TransformWatch of its transform
  bool moved = false;         // its transform moved since the body was last placed
  Vec3 velocityBeforeStep{0, 0, 0};
  bool kinematic = false, gravity = true;
  float mass = 1, drag = 0, angularDrag = 0;
};

// A transform that colliders or bodies sit on: it lists itself in PhysicsEngine::_movedWatches when
// it moves (Transform::Watch), so that a sync visits what moved and nothing else.
struct TransformWatch {
  Transform* transform = nullptr;  // null while the slot is free
  std::vector<int> colliders, bodies;
};

struct JointEntry {
  Joint* joint = nullptr;  // null while the slot is free
  std::unique_ptr<btTypedConstraint> constraint;
  int bodyA = -1, bodyB = -1;
  std::uint32_t generationA = 0, generationB = 0;
};

enum class ContactKind : std::uint8_t { None, Trigger, Collision };

// A touching pair of colliders, first the one created first.
struct ContactPair {
  std::uint64_t key;  // creation orders of both: sorts pairs deterministically
  int a, b;
  std::uint32_t generationA, generationB;
  ContactKind kind;
  float distance;
  Vec3 point;   // world space
  Vec3 normal;  // from b towards a
};

struct ContactEvent {
  ContactPair pair;
  bool enter;
};

class PhysicsEngine {
 public:
  PhysicsEngine();
  ~PhysicsEngine();
  PhysicsEngine(const PhysicsEngine&) = delete;
  PhysicsEngine& operator=(const PhysicsEngine&) = delete;

  // --- registration ---
  int AddCollider(Collider& c);
  void RemoveCollider(int index);
  int AddBody(Rigidbody& rb);
  void RemoveBody(int index);
  int AddJoint(Joint& j);
  void RemoveJoint(int index);

  // --- sync and step ---
  // Brings moved transforms into the world. With `step`, also re-reads shape fields and body
  // settings, and makes the joints that became possible.
  void Sync(bool step);
  // Moves colliders whose object changed layer to that layer's query tree; cheap when no layer
  // changed anywhere since the last call.
  void SyncLayers();
  // One simulation step, the write-back of dynamic bodies, and this step's contact events.
  void Simulate(float seconds);
  // Delivers the events of the last Simulate to behaviours.
  void DispatchContacts();

  // --- queries ---
  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 dir, float maxDistance, LayerSet layers);
  std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance, LayerSet layers);
  void OverlapSphere(Vec3 center, float radius, LayerSet layers, std::vector<Ref<Collider>>& out);

  // --- bodies and joints ---
  btRigidBody* Body(int index) { return index >= 0 ? _bodies[static_cast<std::size_t>(index)].body.get() : nullptr; }
  Rigidbody* BodyOf(int colliderIndex) const;
  // Re-reads a Rigidbody's settings (mass, isKinematic, useGravity, drag) when they changed.
  void RefreshBodySettings(int bodyIndex);
  btTypedConstraint* Constraint(int jointIndex) const;
  const ColliderEntry& collider(int index) const { return _colliders[static_cast<std::size_t>(index)]; }

  int colliderCount() const { return _liveColliders; }
  int bodyCount() const { return _liveBodies; }
  int activeJointCount() const;

  // Used by the broadphase filter and the narrowphase callback.
  bool MayPair(const btCollisionObject* a, const btCollisionObject* b) const;
  bool CouldEverPair(const btCollisionObject* a, const btCollisionObject* b) const;
  void ClearManifolds(btCollisionAlgorithm* algorithm);

 private:
  struct Bullet;

  // binding colliders to Bullet objects
  int NearestBody(const Collider& c) const;
  void Bind(int ci);
  void Unbind(int ci);
  void Rebind(int ci);
  void RebindSubtree(Transform& root);
  void PlaceOwnObject(ColliderEntry& e);
  void RefreshBody(int bi, bool shapeChanged);
  void ConfigureBody(BodyEntry& b);
  void DetachJointsOf(int bi);
  void BuildPendingJoints();
  bool BuildJoint(JointEntry& j);

  // query trees
  void PlaceLeaf(int ci);
  void RemoveLeaf(int ci);

  // sync
  int WatchTransform(Transform& t);
  void UnwatchTransform(int wi, std::vector<int> TransformWatch::*users, int index);
  void TakeMoved();
  void MarkColliderMoved(int ci);
  void SyncBody(int bi, bool step);
  void SyncCollider(int ci, bool step);

  // contacts
  ContactKind Kind(const ColliderEntry& a, const ColliderEntry& b) const;
  bool IsDynamic(int bi) const;
  int ResolveCollider(const btCollisionObject* o, int childIndex) const;
  void CollectContacts();
  void DiffContacts();
  bool PairLive(const ContactPair& p) const;
  void Deliver(const ContactEvent& e, bool sideA);

  template <class F>
  void ClosestAlong(LayerSet layers, Vec3 origin, Vec3 dir, float grow, float& limit, F&& test);
  template <class F>
  void ForEachInBox(LayerSet layers, Vec3 min, Vec3 max, F&& test);
  template <class F>
  void ForEachCollider(const btCollisionObject* o, F&& f) const;

  std::unique_ptr<Bullet> _bt;
  SlotList<ColliderEntry> _colliders;
  std::vector<ColliderHot> _hot;  // same slots as _colliders
  SlotList<BodyEntry> _bodies;
  std::vector<int> _writeOrder;  // live bodies, parents first
  SlotList<JointEntry> _joints;
  int _liveColliders = 0, _liveBodies = 0;
  bool _jointsPending = false;

  // Colliders and bodies enabled since the last step: their fields are re-read before every query too, so that
  // code setting them right after AddComponent is seen at once.
  std::vector<std::pair<int, std::uint32_t>> _fresh, _freshBodies;
  SlotList<TransformWatch> _watches;
  std::vector<std::int32_t> _movedWatches;         // filled by the transforms themselves
  std::vector<int> _releasedWatches;               // freed for reuse once _movedWatches is taken
  std::vector<int> _movedColliders, _movedBodies;  // flagged moved, not yet placed
  std::uint64_t _syncedLayerChange = 0;       // GameObject::LayerChangeCount() at the last SyncLayers
  std::uint32_t _filledLayers = 0;            // bit per layer whose query tree holds a collider
  std::vector<ContactPair> _pairs, _previousPairs;
  std::vector<ContactEvent> _events;
  std::vector<Ref<Behaviour>> _targets;
  std::vector<Collider*> _subtreeScratch;
  std::vector<std::pair<std::int32_t, Collider*>> _overlapScratch;
  std::vector<const btDbvtNode*> _nodeStack;  // the ray searches' own, kept between queries
  bool _dispatching = false;
};

}  // namespace game::detail
