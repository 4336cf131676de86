// PhysicsEngine: Bullet world set-up · registration and binding · sync · step and write-back.
// Contacts are in physics_contacts.cpp, queries in physics_queries.cpp.

#include "platform/physics/detail/physics_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/physics/collider.h"
#include "platform/physics/detail/bullet_world.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"

namespace game::detail {
namespace {

// The pose of a shape's Bullet object: its centre, turned so that a capsule's Y axis is its axis.
btTransform ShapePose(const WorldShape& s, const ShapeDesc& d) {
  Quat q = s.rotation;
  // As the right-hand factor, the axis turn applies first, in the shape's own frame, and the world
  // rotation after it. An axis of 5 is clamped to 2.
  if (d.kind == ShapeKind::Capsule) q = q * CapsuleAxisRotation(std::clamp(d.axis, 0, 2));
  return Pose(s.center, q);
}

// Sizes have a floor of 1e-4, so that a zero scale does not hand Bullet a flat or empty shape.
std::unique_ptr<btCollisionShape> MakeShape(const WorldShape& s) {
  switch (s.kind) {
    case ShapeKind::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(glm::max(s.halfExtents, Vec3(1e-4f))));
      // The collision margin is capped by the thinnest half extent: with half extents (1, 0.01, 1)
      // it is at most 0.01, so a thin plate keeps its form.
      box->setMargin(
          std::min(kBoxMargin, std::max(1e-4f, glm::min(s.halfExtents.x, glm::min(s.halfExtents.y, s.halfExtents.z)))));
      return box;
    }
    case ShapeKind::Sphere:
      return std::make_unique<btSphereShape>(std::max(s.radius, 1e-4f));
    case ShapeKind::Capsule:
      // Bullet wants the length between the cap centres, not from end to end: a half segment of
      // 0.5 gives 1.
      return std::make_unique<btCapsuleShape>(std::max(s.radius, 1e-4f), std::max(2 * s.halfSegment, 0.0f));
  }
  return nullptr;
}

// The first limit is a squared length, so origins must agree to within 1e-6. The inner fabs is
// there because q and -q are the same rotation.
bool SamePose(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
         std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1) < 1e-7f;
}

// Narrowphase hook: pairs the filter let in earlier are checked again each step, so that a layer
// change or a new trigger flag counts; a refused pair loses its stale contact points.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  // The cast holds because the constructor installs this callback on the engine's own Dispatcher
  // only.
  auto& d = static_cast<Dispatcher&>(dispatcher);
  const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (!d.engine->MayPair(a, b)) {
    // A pair has no algorithm until it first passes, and then there are no points to drop.
    if (pair.m_algorithm) d.engine->ClearManifolds(pair.m_algorithm);
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

// ---------------------------------------------------------------- Bullet world set-up

PhysicsEngine::PhysicsEngine() : _bt(std::make_unique<Bullet>()) {
  // Bullet's hooks keep this engine's address, so the engine must stay where it was constructed.
  _bt->dispatcher.engine = this;
  _bt->dispatcher.setNearCallback(NearCallback);
  _bt->filter.engine = this;
  _bt->world.getPairCache()->setOverlapFilterCallback(&_bt->filter);
  _bt->world.setGravity(ToBt(PhysicsWorld::kGravity));
  // Static colliders sleep and are re-bounded only when they move (see PlaceOwnObject).
  _bt->world.setForceUpdateAllAabbs(false);
  _colliders.reserve(256);
  _bodies.reserve(64);
  _pairs.reserve(256);
  _previousPairs.reserve(256);
  _events.reserve(256);
  _targets.reserve(32);
  _overlapScratch.reserve(256);
  _nodeStack.reserve(128);
}

PhysicsEngine::~PhysicsEngine() {
  // Constraints go first because they refer to bodies. Everything leaves the world before the
  // entries that own it are freed.
  for (auto& j : _joints)
    if (j.constraint) _bt->world.removeConstraint(j.constraint.get());
  for (auto& c : _colliders)
    if (c.object) _bt->world.removeCollisionObject(c.object.get());
  for (auto& b : _bodies)
    if (b.body) _bt->world.removeRigidBody(b.body.get());
}

// ---------------------------------------------------------------- registration and binding

int PhysicsEngine::AddCollider(Collider& c) {
  const int ci = _colliders.Acquire();
  // `_hot` runs parallel to `_colliders`, sharing slot numbers, so it has to grow along with it.
  if (_hot.size() < _colliders.size()) _hot.resize(_colliders.size());
  ColliderEntry& e = _colliders[static_cast<std::size_t>(ci)];
  _hot[static_cast<std::size_t>(ci)] = {&c.transform(), &c.gameObject(), -1, false, c.gameObject().layer(), nullptr};
  _hot[static_cast<std::size_t>(ci)].watch = WatchTransform(c.transform());
  _watches[static_cast<std::size_t>(_hot[static_cast<std::size_t>(ci)].watch)].colliders.push_back(ci);
  e.collider = &c;
  e.transform = &c.transform();
  // Contact pairs are ordered by instance id rather than by slot, so reusing slots does not change
  // the order of events.
  e.order = c.GetInstanceID();
  e.desc = c.Describe();
  ++_liveColliders;
  c._handle.index = ci;
  // Needs the entry complete: Bind reads the description and transform, and PlaceLeaf takes the
  // layer from `_hot`.
  Bind(ci);
  // Queries before the next step describe this collider again, so fields set just after it was
  // added already count.
  _fresh.emplace_back(ci, e.generation);
  return ci;
}

void PhysicsEngine::RemoveCollider(int ci) {
  ColliderEntry& e = _colliders[static_cast<std::size_t>(ci)];
  // Unbind needs the entry's body and child index, and RemoveLeaf needs the layer in `_hot`, so
  // both run before those are cleared.
  Unbind(ci);
  RemoveLeaf(ci);
  e.collider->_handle.index = -1;
  e.collider = nullptr;
  UnwatchTransform(_hot[static_cast<std::size_t>(ci)].watch, &TransformWatch::colliders, ci);
  _hot[static_cast<std::size_t>(ci)] = {};
  e.transform = nullptr;
  // Turns contact pairs and `_fresh` entries that still name this slot stale.
  ++e.generation;
  --_liveColliders;
  _colliders.Release(ci);
}

// Searches the collider's own object, then its parents. A Rigidbody without a valid handle is
// passed over; AddBody and RemoveBody use this by changing the handle before they rebind the
// subtree.
int PhysicsEngine::NearestBody(const Collider& c) const {
  for (const GameObject* o = &c.gameObject(); o; o = o->parent())
    for (std::size_t i = 0; i < o->componentCount(); ++i)
      if (auto* rb = dynamic_cast<Rigidbody*>(&o->componentAt(i)); rb && rb->_handle.valid()) return rb->_handle.index;
  return -1;
}

// Places the shape and gives it one of two forms. A solid collider under a body becomes a child of
// the body's compound and moves with it; a trigger, or a collider without a body, gets a Bullet
// object of its own.
void PhysicsEngine::Bind(int ci) {
  TakeMoved();  // moves from before this placement are not moves after it
  ColliderEntry& e = _colliders[static_cast<std::size_t>(ci)];
  const Transform& t = *e.transform;
  e.placedScale = t.lossyScale();
  e.shape = PlaceShape(e.desc, t.position(), t.rotation(), e.placedScale);
  PlaceLeaf(ci);
  _hot[static_cast<std::size_t>(ci)].moved = false;
  e.btShape = MakeShape(e.shape);
  e.body = NearestBody(*e.collider);
  e.child = -1;
  if (e.body >= 0) SyncBody(e.body, false);  // the offset below needs the body's current pose
  // A compound child would collide as part of the body, so a trigger stays out of it.
  if (e.body >= 0 && !e.desc.isTrigger) {
    BodyEntry& b = _bodies[static_cast<std::size_t>(e.body)];
    const btTransform local = b.body->getWorldTransform().inverse() * ShapePose(e.shape, e.desc);
    // The new child's index is the current count, and pushing the slot below gives it the same
    // position in `children`. ResolveCollider depends on that match.
    e.child = b.compound->getNumChildShapes();
    b.compound->addChildShape(local, e.btShape.get());
    b.children.push_back(ci);
    RefreshBody(e.body, true);
    return;
  }
  e.object = std::make_unique<btCollisionObject>();
  e.object->setCollisionShape(e.btShape.get());
  e.object->setUserIndex(kOwnCollider);
  e.object->setUserIndex2(ci);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (e.desc.isTrigger) {
    flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (e.body >= 0) {
      // Replaces the static flag: this trigger travels with its body, so it is kinematic to
      // Bullet.
      flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
      _bodies[static_cast<std::size_t>(e.body)].triggers.push_back(ci);
    }
  }
  e.object->setCollisionFlags(flags);
  // A static solid collider sleeps: Bullet then skips its bounds each step and its pairs with
  // sleeping bodies. A trigger stays awake so that resting bodies are still seen inside it.
  e.object->setActivationState(e.desc.isTrigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  e.object->setWorldTransform(ShapePose(e.shape, e.desc));
  // Both groups are wide open because layers are checked per step in NearCallback, not in the
  // broadphase.
  _bt->world.addCollisionObject(e.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

// Undoes either form made by Bind. The Bullet shape is freed last, since the compound or the
// object points to it until then.
void PhysicsEngine::Unbind(int ci) {
  ColliderEntry& e = _colliders[static_cast<std::size_t>(ci)];
  if (e.child >= 0) {
    BodyEntry& b = _bodies[static_cast<std::size_t>(e.body)];
    // Bullet moves the last child into the freed place; mirror that.
    b.compound->removeChildShapeByIndex(e.child);
    // With children 7, 9, 4, removing 7 at index 0 leaves 4, 9, and collider 4 must now record
    // child index 0. If the removed one is itself the last, no other entry changes.
    const int last = b.children.back();
    b.children[static_cast<std::size_t>(e.child)] = last;
    b.children.pop_back();
    if (last != ci) _colliders[static_cast<std::size_t>(last)].child = e.child;
    e.child = -1;
    RefreshBody(e.body, true);
  } else if (e.object) {
    _bt->world.removeCollisionObject(e.object.get());
    e.object.reset();
    if (e.body >= 0) std::erase(_bodies[static_cast<std::size_t>(e.body)].triggers, ci);
  }
  e.body = -1;
  e.btShape.reset();
}

// Bind uses the stored description, so a caller with new shape fields must write them to `desc`
// first.
void PhysicsEngine::Rebind(int ci) {
  Unbind(ci);
  Bind(ci);
}

// Rebinds just the colliders whose nearest body has changed; one with a closer body of its own
// below the root keeps it.
void PhysicsEngine::RebindSubtree(Transform& root) {
  _subtreeScratch.clear();
  root.gameObject().GetComponentsInChildren(_subtreeScratch, true);
  for (Collider* c : _subtreeScratch)
    if (c->_handle.valid() && _colliders[static_cast<std::size_t>(c->_handle.index)].body != NearestBody(*c))
      Rebind(c->_handle.index);
}

int PhysicsEngine::AddBody(Rigidbody& rb) {
  const int bi = _bodies.Acquire();
  BodyEntry& b = _bodies[static_cast<std::size_t>(bi)];
  b.rigidbody = &rb;
  b.transform = &rb.transform();
  b.depth = 0;
  // The number of parents above the object, which fixes its place in the write order below.
  for (const GameObject* o = rb.gameObject().parent(); o; o = o->parent()) ++b.depth;
  b.compound = std::make_unique<btCompoundShape>(true, 4);
  // Mass 1 lasts only until ConfigureBody below. There is no motion state, as Simulate reads poses
  // straight from the body.
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.compound.get());
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserIndex(kBodyObject);
  b.body->setUserIndex2(bi);
  // Gravity is set per body in ConfigureBody; without this flag, adding the body would overwrite
  // it with the world's.
  b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  b.body->setWorldTransform(Pose(b.transform->position(), b.transform->rotation()));
  b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
  b.watch = WatchTransform(*b.transform);
  _watches[static_cast<std::size_t>(b.watch)].bodies.push_back(bi);
  b.moved = false;
  b.mass = rb.mass;
  b.kinematic = rb.isKinematic;
  b.gravity = rb.useGravity;
  b.drag = rb.drag;
  b.angularDrag = rb.angularDrag;
  ConfigureBody(b);
  _bt->world.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  ++_liveBodies;
  // Must be valid before RebindSubtree, or NearestBody would pass over the new body.
  rb._handle.index = bi;
  // Keeps shallower bodies first, so that Simulate writes a parent before its children. A new
  // depth of 1 among 0, 1, 1, 2 goes in just before the 2.
  const auto at = std::upper_bound(_writeOrder.begin(), _writeOrder.end(), b.depth, [&](int depth, int other) {
    return depth < _bodies[static_cast<std::size_t>(other)].depth;
  });
  _writeOrder.insert(at, bi);
  RebindSubtree(rb.transform());
  // A joint may have been waiting for this body.
  _jointsPending = true;
  _freshBodies.emplace_back(bi, b.generation);
  return bi;
}

void PhysicsEngine::RemoveBody(int bi) {
  BodyEntry& b = _bodies[static_cast<std::size_t>(bi)];
  // Constraints refer to the Bullet body, so they are taken out while it still exists. Their
  // joints stay registered and wait to be built again.
  DetachJointsOf(bi);
  Rigidbody* rb = b.rigidbody;
  rb->_handle.index = -1;  // its colliders now look past it
  RebindSubtree(rb->transform());
  // Colliders that moved away under another parent meanwhile still point here.
  for (auto& e : _colliders)
    if (e.collider && e.body == bi) Rebind(static_cast<int>(&e - _colliders.data()));
  // Comes after the rebinding above, because Unbind still takes children out of this body's
  // compound.
  _bt->world.removeRigidBody(b.body.get());
  b.body.reset();
  b.compound.reset();
  b.children.clear();
  b.triggers.clear();
  UnwatchTransform(b.watch, &TransformWatch::bodies, bi);
  b.watch = -1;
  b.moved = false;
  b.rigidbody = nullptr;
  b.transform = nullptr;
  // Entries in `_freshBodies` for the old occupant no longer match this slot.
  ++b.generation;
  --_liveBodies;
  std::erase(_writeOrder, bi);
  _bodies.Release(bi);
}

// Pushes the stored settings into Bullet. It runs again whenever a setting changes and, for a
// dynamic body, whenever its shapes change, since the inertia depends on them.
void PhysicsEngine::ConfigureBody(BodyEntry& b) {
  btRigidBody& body = *b.body;
  if (b.kinematic) {
    body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                           ~btCollisionObject::CF_STATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bullet treats mass 0 as immovable, so zero and negative masses are raised to 0.001.
    const float mass = std::max(b.mass, 0.001f);
    btVector3 inertia(0, 0, 0);
    // An empty compound has no extent to compute from. The inertia then stays zero, which Bullet
    // takes as a body that does not turn.
    if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(mass, inertia);
    body.setMassProps(mass, inertia);
    // Plain setActivationState does not leave DISABLE_DEACTIVATION, the state a formerly kinematic
    // body is in, so the change is forced.
    body.forceActivationState(ACTIVE_TAG);
    body.activate(true);
  }
  body.updateInertiaTensor();
  // Bullet stores gravity as a force computed from the mass, so this has to follow setMassProps.
  body.setGravity(b.gravity && !b.kinematic ? ToBt(PhysicsWorld::kGravity) : btVector3(0, 0, 0));
  body.setDamping(std::clamp(b.drag, 0.0f, 1.0f), std::clamp(b.angularDrag, 0.0f, 1.0f));
}

void PhysicsEngine::RefreshBody(int bi, bool shapeChanged) {
  BodyEntry& b = _bodies[static_cast<std::size_t>(bi)];
  if (shapeChanged) {
    b.compound->recalculateLocalAabb();
    if (!b.kinematic) ConfigureBody(b);
    // Cached pair algorithms were made for the old child list. Dropping them makes Bullet build
    // new ones, while the pairs themselves remain. A body not yet in the world has no proxy.
    if (btBroadphaseProxy* proxy = b.body->getBroadphaseHandle())
      _bt->world.getPairCache()->cleanProxyFromPairs(proxy, &_bt->dispatcher);
  }
  if (b.body->getBroadphaseHandle()) _bt->world.updateSingleAabb(b.body.get());
}

// Only registers the joint. The constraint is built at the next step, so both bodies may be
// registered after the joint.
int PhysicsEngine::AddJoint(Joint& j) {
  const int ji = _joints.Acquire();
  _joints[static_cast<std::size_t>(ji)].joint = &j;
  j._handle.index = ji;
  _jointsPending = true;
  return ji;
}

void PhysicsEngine::RemoveJoint(int ji) {
  JointEntry& j = _joints[static_cast<std::size_t>(ji)];
  // Bullet's world holds a plain pointer to the constraint, so it is taken out before being freed.
  if (j.constraint) _bt->world.removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.joint->_handle.index = -1;
  j.joint = nullptr;
  _joints.Release(ji);
}

void PhysicsEngine::DetachJointsOf(int bi) {
  for (auto& j : _joints)
    if (j.constraint && (j.bodyA == bi || j.bodyB == bi)) {
      _bt->world.removeConstraint(j.constraint.get());
      j.constraint.reset();
      // The joint keeps its slot and is built again at a later step from the poses the bodies have
      // then.
      _jointsPending = true;
    }
}

int PhysicsEngine::activeJointCount() const {
  return static_cast<int>(
      std::count_if(_joints.begin(), _joints.end(), [](const JointEntry& j) { return j.constraint != nullptr; }));
}

// Null for a negative index and for a joint still waiting to be built.
btTypedConstraint* PhysicsEngine::Constraint(int ji) const {
  return ji >= 0 ? _joints[static_cast<std::size_t>(ji)].constraint.get() : nullptr;
}

Rigidbody* PhysicsEngine::BodyOf(int ci) const {
  const int bi = _colliders[static_cast<std::size_t>(ci)].body;
  return bi >= 0 ? _bodies[static_cast<std::size_t>(bi)].rigidbody : nullptr;
}

void PhysicsEngine::BuildPendingJoints() {
  if (!_jointsPending) return;
  // Cleared first and set again by a joint that cannot be built yet, so waiting joints are tried
  // again at each step.
  _jointsPending = false;
  for (auto& j : _joints)
    if (j.joint && !j.constraint && !BuildJoint(j)) _jointsPending = true;
}

// The joint's frame in world space: the pivot, and a basis whose X axis (cone twist) and Z axis
// (hinge) is the joint's axis.
bool PhysicsEngine::BuildJoint(JointEntry& j) {
  Joint& joint = *j.joint;
  const Rigidbody* own = nullptr;
  // Only a registered body on the joint's own object counts; parents are not searched.
  for (std::size_t i = 0; i < joint.gameObject().componentCount() && !own; ++i)
    if (auto* rb = dynamic_cast<Rigidbody*>(&joint.gameObject().componentAt(i)); rb && rb->_handle.valid()) own = rb;
  if (!own) return false;
  // An unassigned reference means a joint to the world. One that is assigned but yields no
  // registered body means wait, and returns false.
  const bool toWorld = !joint.connectedBody.assigned();
  const Rigidbody* other = joint.connectedBody.get();
  if (!toWorld && (!other || !other->_handle.valid() || other == own)) return false;
  j.bodyA = own->_handle.index;
  j.bodyB = toWorld ? -1 : other->_handle.index;
  btRigidBody& a = *_bodies[static_cast<std::size_t>(j.bodyA)].body;
  const Transform& t = joint.transform();
  const Vec3 pivot = t.TransformPoint(joint.anchor);
  Vec3 axis = math::Normalized(t.TransformDirection(joint.axis));
  if (axis == Vec3(0)) axis = t.right();
  // The helper must not be nearly parallel to the axis, or the cross product would vanish. For
  // axis (0, 1, 0) it is X, which gives y = (0, 0, 1) and z = (1, 0, 0).
  const Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  const Vec3 y = glm::normalize(glm::cross(helper, axis)), z = glm::cross(axis, y);
  const bool hinge = dynamic_cast<HingeJoint*>(&joint) != nullptr;
  // Columns of the basis: hinge (y, z, axis) keeps the axis on Z; cone twist (axis, y, z) on X.
  const glm::mat3 basis = hinge ? glm::mat3(y, z, axis) : glm::mat3(axis, y, z);
  const btTransform frame = Pose(pivot, glm::quat_cast(basis));
  // The same world frame is expressed in each body's own space, so the joint starts out satisfied
  // in the current pose, with nothing to correct.
  const btTransform frameA = a.getWorldTransform().inverse() * frame;
  btRigidBody* b = toWorld ? nullptr : _bodies[static_cast<std::size_t>(j.bodyB)].body.get();
  const btTransform frameB = b ? b->getWorldTransform().inverse() * frame : frame;
  if (auto* h = dynamic_cast<HingeJoint*>(&joint)) {
    auto c =
        b ? std::make_unique<btHingeConstraint>(a, *b, frameA, frameB) : std::make_unique<btHingeConstraint>(a, frameA);
    // Limits given in reverse are put in order: 45 and -10 become -10 to 45 degrees.
    if (h->useLimits)
      c->setLimit(glm::radians(std::min(h->minAngle, h->maxAngle)), glm::radians(std::max(h->minAngle, h->maxAngle)));
    j.constraint = std::move(c);
  } else if (auto* ct = dynamic_cast<ConeTwistJoint*>(&joint)) {
    auto c = b ? std::make_unique<btConeTwistConstraint>(a, *b, frameA, frameB)
               : std::make_unique<btConeTwistConstraint>(a, frameA);
    // Each limit opens equally to both sides, so only its size counts and a sign is dropped.
    c->setLimit(glm::radians(std::fabs(ct->swingLimit1)), glm::radians(std::fabs(ct->swingLimit2)),
                glm::radians(std::fabs(ct->twistLimit)));
    j.constraint = std::move(c);
  } else {
    return false;
  }
  // The flag turns off collisions between the two linked bodies.
  _bt->world.addConstraint(j.constraint.get(), true);
  // A sleeping body would not respond to the new constraint until something else woke it.
  a.activate(true);
  if (b) b->activate(true);
  return true;
}

// ---------------------------------------------------------------- query trees

void PhysicsEngine::PlaceLeaf(int ci) {
  ColliderHot& hot = _hot[static_cast<std::size_t>(ci)];
  const WorldShape& shape = _colliders[static_cast<std::size_t>(ci)].shape;
  btDbvtVolume volume = btDbvtVolume::FromMM(ToBt(shape.aabbMin), ToBt(shape.aabbMax));
  btDbvt& tree = _bt->layerTrees[hot.layer];
  if (hot.leaf) {
    // Does nothing while the leaf still contains the bounds. With an edge at 2.00 the leaf reaches
    // 2.05, so a move of 0.03 leaves the tree alone, and one of 0.08 inserts the leaf again with a
    // new margin.
    tree.update(hot.leaf, volume, kLeafMargin);
    return;
  }
  // A plain insert adds no margin, unlike the update above, so it is added by hand.
  volume.Expand(btVector3(kLeafMargin, kLeafMargin, kLeafMargin));
  hot.leaf = tree.insert(volume, nullptr);
  hot.leaf->dataAsInt = ci;
  // One bit per layer with colliders in its tree: layer 3 sets the value 8. RemoveLeaf clears the
  // bit when the tree becomes empty.
  _filledLayers |= 1u << hot.layer;
}

// Finds the tree through the stored layer, so it must run before `hot.layer` is changed.
void PhysicsEngine::RemoveLeaf(int ci) {
  ColliderHot& hot = _hot[static_cast<std::size_t>(ci)];
  if (!hot.leaf) return;
  btDbvt& tree = _bt->layerTrees[hot.layer];
  tree.remove(hot.leaf);
  hot.leaf = nullptr;
  if (tree.empty()) _filledLayers &= ~(1u << hot.layer);
}

void PhysicsEngine::SyncLayers() {
  // One counter covers the layer changes of all objects, so the slots are scanned only after it
  // has moved.
  const std::uint64_t changes = GameObject::LayerChangeCount();
  if (changes == _syncedLayerChange) return;
  _syncedLayerChange = changes;
  for (std::size_t i = 0; i < _hot.size(); ++i) {
    ColliderHot& hot = _hot[i];
    if (!hot.object || hot.object->layer() == hot.layer) continue;
    RemoveLeaf(static_cast<int>(i));
    hot.layer = hot.object->layer();
    PlaceLeaf(static_cast<int>(i));
  }
}

// ---------------------------------------------------------------- sync

int PhysicsEngine::WatchTransform(Transform& t) {
  // Colliders and a body on one object share a single watch slot.
  if (t.watchList() == &_movedWatches) return t.watchSlot();
  TakeMoved();  // a new user of a slot must not inherit a move listed before it
  const int wi = _watches.Acquire();
  _watches[static_cast<std::size_t>(wi)].transform = &t;
  t.Watch(&_movedWatches, wi);
  return wi;
}

// `users` selects which of the slot's two lists the index is taken from. The slot lives on while
// either list has an entry.
void PhysicsEngine::UnwatchTransform(int wi, std::vector<int> TransformWatch::*users, int index) {
  if (wi < 0) return;
  TransformWatch& w = _watches[static_cast<std::size_t>(wi)];
  std::erase(w.*users, index);
  if (!w.colliders.empty() || !w.bodies.empty()) return;
  // Entries of this slot still in _movedWatches read a null transform and are skipped; the slot is
  // only handed out again after the list is taken (WatchTransform takes it first).
  w.transform->Watch(nullptr, -1);
  w.transform = nullptr;
  _watches.Release(wi);
}

void PhysicsEngine::MarkColliderMoved(int ci) {
  ColliderHot& hot = _hot[static_cast<std::size_t>(ci)];
  // The flag keeps a collider from being listed twice.
  if (hot.moved) return;
  hot.moved = true;
  _movedColliders.push_back(ci);
}

// Turns the transforms' own reports into flags on their colliders and bodies. A flagged one is
// placed (its transform read) before the flag goes, so that its transform reports again.
void PhysicsEngine::TakeMoved() {
  for (std::size_t i = 0; i < _movedWatches.size(); ++i) {
    const TransformWatch& w = _watches[static_cast<std::size_t>(_movedWatches[i])];
    if (!w.transform) continue;
    for (int ci : w.colliders) MarkColliderMoved(ci);
    for (int bi : w.bodies) {
      BodyEntry& b = _bodies[static_cast<std::size_t>(bi)];
      if (b.moved) continue;
      b.moved = true;
      _movedBodies.push_back(bi);
    }
  }
  _movedWatches.clear();
}

// Brings the engine up to date with the scene, for a step or for a query. Bodies come before
// colliders, because a child's offset is computed from its body's new pose.
void PhysicsEngine::Sync(bool step) {
  // Runs before the early return below, since a layer change is not a move and would otherwise be
  // missed.
  SyncLayers();
  TakeMoved();
  // Queries between steps: nothing to do when nothing moved and nothing was added since.
  if (!step && _movedColliders.empty() && _movedBodies.empty() && _fresh.empty() && _freshBodies.empty()) return;
  // Everything in slot order, as a scan of every slot would: Bullet's trees then grow the same
  // whichever order things moved in.
  std::sort(_movedBodies.begin(), _movedBodies.end());
  std::sort(_movedColliders.begin(), _movedColliders.end());
  if (step) {
    // A step visits all bodies, moved or not, because settings such as mass are plain fields that
    // report no change. Colliders get the same treatment below.
    for (std::size_t i = 0; i < _bodies.size(); ++i)
      if (_bodies[i].rigidbody) SyncBody(static_cast<int>(i), true);
  } else {
    for (int bi : _movedBodies)
      if (_bodies[static_cast<std::size_t>(bi)].rigidbody) SyncBody(bi, false);
  }
  // Placed bodies have lost their flag and leave the list; one flagged again meanwhile stays for
  // the next sync.
  std::erase_if(_movedBodies, [&](int bi) { return !_bodies[static_cast<std::size_t>(bi)].moved; });
  if (!step) {
    // The generation check skips slots that were freed, or freed and reused, since the entry was
    // made.
    for (const auto& [bi, generation] : _freshBodies)
      if (_bodies[static_cast<std::size_t>(bi)].generation == generation) RefreshBodySettings(bi);
    for (const auto& [ci, generation] : _fresh)
      if (_colliders[static_cast<std::size_t>(ci)].generation == generation) SyncCollider(ci, true);
  }
  if (step) {
    for (std::size_t i = 0; i < _hot.size(); ++i)
      if (_hot[i].transform) SyncCollider(static_cast<int>(i), true);
  } else {
    // A collider placed again above (a fresh one, or one rebound with its body) is no longer moved.
    for (std::size_t k = 0; k < _movedColliders.size(); ++k) {
      // The list is walked by index because SyncCollider may rebind, and the TakeMoved inside Bind
      // can append to it.
      const int ci = _movedColliders[k];
      if (_hot[static_cast<std::size_t>(ci)].transform) SyncCollider(ci, false);
    }
  }
  std::erase_if(_movedColliders, [&](int ci) { return !_hot[static_cast<std::size_t>(ci)].moved; });
  if (step) {
    // Only a step empties these lists; until then, syncs for queries keep reading the new entries'
    // fields.
    _fresh.clear();
    _freshBodies.clear();
    // Comes last, so that joint frames are taken from synced body poses.
    BuildPendingJoints();
  }
}

void PhysicsEngine::RefreshBodySettings(int bi) {
  BodyEntry& b = _bodies[static_cast<std::size_t>(bi)];
  const Rigidbody& rb = *b.rigidbody;
  // The entry keeps copies of the Rigidbody's fields, so an unchanged body costs a few comparisons
  // and is not woken.
  if (rb.isKinematic == b.kinematic && rb.mass == b.mass && rb.useGravity == b.gravity && rb.drag == b.drag &&
      rb.angularDrag == b.angularDrag)
    return;
  const bool modeChanged = rb.isKinematic != b.kinematic;
  b.mass = rb.mass;
  b.kinematic = rb.isKinematic;
  b.gravity = rb.useGravity;
  b.drag = rb.drag;
  b.angularDrag = rb.angularDrag;
  if (!modeChanged) {
    ConfigureBody(b);
    return;
  }
  // Bullet sorts bodies by kind when they are added: take it out and put it back.
  DetachJointsOf(bi);
  _bt->world.removeRigidBody(b.body.get());
  ConfigureBody(b);
  _bt->world.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  // Copied because Rebind takes each trigger out of this list and puts it back while the loop
  // runs.
  const std::vector<int> triggers = b.triggers;
  for (int ci : triggers) Rebind(ci);
}

void PhysicsEngine::SyncBody(int bi, bool step) {
  BodyEntry& b = _bodies[static_cast<std::size_t>(bi)];
  if (step) RefreshBodySettings(bi);
  if (!b.moved) return;
  // Cleared together with the transform reads below, after which the transform reports its next
  // move.
  b.moved = false;
  const btTransform pose = Pose(b.transform->position(), b.transform->rotation());
  b.body->setWorldTransform(pose);
  // A kinematic body keeps its old interpolation pose, because Bullet derives its velocity from
  // the difference: 0.1 m in a step of 0.02 s makes 5 m/s, with which it pushes other bodies.
  if (!b.kinematic) {
    // Moving a dynamic body's transform teleports it; it keeps its velocity.
    b.body->setInterpolationWorldTransform(pose);
    b.body->activate(true);
  }
  _bt->world.updateSingleAabb(b.body.get());
}

void PhysicsEngine::SyncCollider(int ci, bool step) {
  ColliderEntry& e = _colliders[static_cast<std::size_t>(ci)];
  ColliderHot& hot = _hot[static_cast<std::size_t>(ci)];
  const bool moved = hot.moved;
  if (!moved && !step) return;
  {
    const ShapeDesc desc = e.collider->Describe();
    // Re-parenting moves the object too, so only a moved collider can have changed its body.
    const bool bodyChanged = moved && e.body != NearestBody(*e.collider);
    // A Bullet shape is built for one size and tied to one body, so a change of fields, scale or
    // body rebuilds it. A plain move or turn carries on below and keeps the shape.
    if (!(desc == e.desc) || bodyChanged || (moved && e.transform->lossyScale() != e.placedScale)) {
      // Stored first because Rebind builds from it; Bind also clears the moved flag.
      e.desc = desc;
      Rebind(ci);
      return;
    }
  }
  if (!moved) return;
  const Transform& t = *e.transform;
  hot.moved = false;
  e.shape = PlaceShape(e.desc, t.position(), t.rotation(), e.placedScale);
  PlaceLeaf(ci);
  if (e.object) {
    PlaceOwnObject(e);
  } else if (e.child >= 0) {
    BodyEntry& b = _bodies[static_cast<std::size_t>(e.body)];
    const btTransform local = b.body->getWorldTransform().inverse() * ShapePose(e.shape, e.desc);
    // A child that merely moved along with its body has the same local offset as before, so the
    // compound is left untouched.
    if (!SamePose(local, b.compound->getChildTransform(e.child))) {
      b.compound->updateChildTransform(e.child, local, true);
      _bt->world.updateSingleAabb(b.body.get());
    }
  }
}

void PhysicsEngine::PlaceOwnObject(ColliderEntry& e) {
  e.object->setWorldTransform(ShapePose(e.shape, e.desc));
  // Bullet does not refresh the bounds of sleeping static objects by itself here, so a moved one
  // has to be updated by hand.
  _bt->world.updateSingleAabb(e.object.get());
}

// ---------------------------------------------------------------- step and write-back

void PhysicsEngine::Simulate(float seconds) {
  for (int bi : _writeOrder) {
    BodyEntry& b = _bodies[static_cast<std::size_t>(bi)];
    // Contact events report this speed, taken before the solver changes it.
    b.velocityBeforeStep = FromBt(b.body->getLinearVelocity());
  }
  // With zero substeps allowed, Bullet takes one step of exactly `seconds`, without saving up time
  // or interpolating.
  _bt->world.stepSimulation(seconds, 0, seconds);
  for (int bi : _writeOrder) {
    BodyEntry& b = _bodies[static_cast<std::size_t>(bi)];
    // Kinematic bodies follow their transforms, not the other way round, and a sleeping body has
    // no new pose to write.
    if (b.kinematic || !b.body->isActive()) continue;
    const btTransform& pose = b.body->getWorldTransform();
    // Writing a parent carries its children along, so a deeper body, later in the order, then sets
    // its own simulated pose over that.
    b.transform->SetPosition(FromBt(pose.getOrigin()));
    b.transform->SetRotation(FromBt(pose.getRotation()));
    // The body is where its transform now says; the colliders on it and below moved with it. Read
    // back, the transform reports the next move made from outside.
    b.transform->position();
    TakeMoved();
    // Without this the next sync would take the written pose for a teleport and wake the body. Its
    // colliders keep their flags and are placed at the next sync.
    b.moved = false;
    _bt->world.updateSingleAabb(b.body.get());
  }
  // Events are only queued here; DispatchContacts calls the handlers later, outside the Bullet
  // step.
  CollectContacts();
  DiffContacts();
}

}  // namespace game::detail
