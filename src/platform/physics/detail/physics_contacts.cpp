// PhysicsEngine, contacts: which pairs of colliders may touch, the touching pairs read from Bullet's
// manifolds after each step, and their enter and exit events delivered to behaviours.

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/physics/collider.h"
#include "platform/physics/detail/bullet_world.h"
#include "platform/physics/detail/physics_engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"

namespace game::detail {

// ---------------------------------------------------------------- contacts

bool PhysicsEngine::IsDynamic(int bi) const { return bi >= 0 && !_bodies[static_cast<std::size_t>(bi)].kinematic; }

// Decides from the current body, layer and trigger flag, so the answer can differ from one step to
// the next. A box on a kinematic body against a bodyless floor gives None, since neither side is
// dynamic; make the box a trigger and the same pair gives Trigger.
ContactKind PhysicsEngine::Kind(const ColliderEntry& a, const ColliderEntry& b) const {
  // Two colliders of one body never touch each other. The test for >= 0 keeps two bodyless
  // colliders, both -1, from passing as parts of one body here.
  if (a.body >= 0 && a.body == b.body) return ContactKind::None;
  if (!ProjectSettings::Get().LayersCollide(a.collider->gameObject().layer(), b.collider->gameObject().layer()))
    return ContactKind::None;
  if (a.desc.isTrigger || b.desc.isTrigger)
    return a.body >= 0 || b.body >= 0 ? ContactKind::Trigger : ContactKind::None;
  return IsDynamic(a.body) || IsDynamic(b.body) ? ContactKind::Collision : ContactKind::None;
}

// Calls f with the slot of each collider the Bullet object stands for. For a body these are its
// solid children only; its triggers have Bullet objects of their own.
template <class F>
void PhysicsEngine::ForEachCollider(const btCollisionObject* o, F&& f) const {
  if (o->getUserIndex() == kOwnCollider) {
    f(o->getUserIndex2());
  } else if (o->getUserIndex() == kBodyObject) {
    for (int ci : _bodies[static_cast<std::size_t>(o->getUserIndex2())].children) f(ci);
  }
}

// A trigger under a body also carries kOwnCollider, so the user index alone does not make an
// object static; its slot must have no body as well.
bool PhysicsEngine::CouldEverPair(const btCollisionObject* a, const btCollisionObject* b) const {
  auto isStatic = [&](const btCollisionObject* o) {
    return o->getUserIndex() == kOwnCollider && _colliders[static_cast<std::size_t>(o->getUserIndex2())].body < 0;
  };
  return !(isStatic(a) && isStatic(b));
}

// Bullet pairs whole objects, so one allowed combination of colliders lets the pair through.
// CollectContacts asks Kind again for each point and drops the combinations that are not allowed.
bool PhysicsEngine::MayPair(const btCollisionObject* a, const btCollisionObject* b) const {
  bool any = false;
  ForEachCollider(a, [&](int ca) {
    if (any) return;
    ForEachCollider(b, [&](int cb) {
      if (!any &&
          Kind(_colliders[static_cast<std::size_t>(ca)], _colliders[static_cast<std::size_t>(cb)]) != ContactKind::None)
        any = true;
    });
  });
  return any;
}

// Empties the contact points but leaves the manifolds with their algorithm. The array is shared
// scratch: resize(0) keeps its memory for the next call.
void PhysicsEngine::ClearManifolds(btCollisionAlgorithm* algorithm) {
  _bt->manifolds.resize(0);
  algorithm->getAllContactManifolds(_bt->manifolds);
  for (int i = 0; i < _bt->manifolds.size(); ++i) _bt->manifolds[i]->clearManifold();
}

// Relies on `children` having the same order as the compound's child shapes, which Bind and Unbind
// maintain. With a single child the index is ignored; with several, an index out of range gives -1
// and the caller skips the point.
int PhysicsEngine::ResolveCollider(const btCollisionObject* o, int childIndex) const {
  if (o->getUserIndex() == kOwnCollider) return o->getUserIndex2();
  if (o->getUserIndex() != kBodyObject) return -1;
  const auto& children = _bodies[static_cast<std::size_t>(o->getUserIndex2())].children;
  if (children.size() == 1) return children[0];
  return childIndex >= 0 && childIndex < static_cast<int>(children.size())
             ? children[static_cast<std::size_t>(childIndex)]
             : -1;
}

// Rebuilds `_pairs` from Bullet's manifolds, sorted by key with one entry per pair. DiffContacts
// needs both properties.
void PhysicsEngine::CollectContacts() {
  _pairs.clear();
  btDispatcher& d = _bt->dispatcher;
  for (int m = 0; m < d.getNumManifolds(); ++m) {
    const btPersistentManifold* manifold = d.getManifoldByIndexInternal(m);
    for (int p = 0; p < manifold->getNumContacts(); ++p) {
      const btManifoldPoint& pt = manifold->getContactPoint(p);
      // Bullet also keeps points whose surfaces are still apart. The distance is negative when
      // they overlap, and up to kContactOffset counts as touching.
      if (pt.getDistance() > kContactOffset) continue;
      int a = ResolveCollider(manifold->getBody0(), pt.m_index0);
      int b = ResolveCollider(manifold->getBody1(), pt.m_index1);
      if (a < 0 || b < 0 || a == b) continue;
      const ColliderEntry& ea = _colliders[static_cast<std::size_t>(a)];
      const ColliderEntry& eb = _colliders[static_cast<std::size_t>(b)];
      const ContactKind kind = Kind(ea, eb);
      if (kind == ContactKind::None) continue;
      Vec3 normal = FromBt(pt.m_normalWorldOnB);  // from b towards a
      const Vec3 point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
      // Bullet may report two colliders in either order. Sorting by `order` gives the pair one key
      // and keeps the normal pointing from b to a: orders 9 and 4 are swapped, and the key becomes
      // 4 in the high half and 9 in the low half.
      bool swap = ea.order > eb.order;
      if (swap) {
        std::swap(a, b);
        normal = -normal;
      }
      const ColliderEntry& first = _colliders[static_cast<std::size_t>(a)];
      const ColliderEntry& second = _colliders[static_cast<std::size_t>(b)];
      // The step through uint32 keeps a negative order from spreading its sign bits over the other
      // half of the key.
      const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(first.order)) << 32) |
                                static_cast<std::uint32_t>(second.order);
      _pairs.push_back({key, a, b, first.generation, second.generation, kind, pt.getDistance(), point, normal});
    }
  }
  // Within a key the smallest distance comes first, so the unique below keeps the deepest point.
  std::sort(_pairs.begin(), _pairs.end(), [](const ContactPair& x, const ContactPair& y) {
    return x.key != y.key ? x.key < y.key : x.distance < y.distance;
  });
  // Keep the deepest point of each pair.
  _pairs.erase(std::unique(_pairs.begin(), _pairs.end(),
                           [](const ContactPair& x, const ContactPair& y) { return x.key == y.key; }),
               _pairs.end());
}

// Slots are reused, so a stored index may now belong to another collider; RemoveCollider raises
// the generation to expose that. The null checks must come before gameObject() is called.
bool PhysicsEngine::PairLive(const ContactPair& p) const {
  const ColliderEntry& a = _colliders[static_cast<std::size_t>(p.a)];
  const ColliderEntry& b = _colliders[static_cast<std::size_t>(p.b)];
  return a.collider && b.collider && a.generation == p.generationA && b.generation == p.generationB &&
         !a.collider->gameObject().destroyPending() && !b.collider->gameObject().destroyPending();
}

// Exits (pairs that touched and no longer do) first, then enters, each in pair order. A pair whose
// collider left the world since the last step is forgotten without an event.
void PhysicsEngine::DiffContacts() {
  _events.clear();
  // Both lists are sorted with unique keys, so two indices walk them in one pass. Previous keys 3
  // and 5 against current keys 5 and 8 give an exit for 3, nothing for 5 and an enter for 8.
  std::size_t i = 0, j = 0;
  while (i < _previousPairs.size()) {
    const ContactPair& old = _previousPairs[i];
    while (j < _pairs.size() && _pairs[j].key < old.key) ++j;
    // A collider removed and added back keeps its key, as its instance id is the same. When the
    // generation differs, the old pair is no longer live and gets no exit, while the second pass
    // reports an enter.
    const bool still = j < _pairs.size() && _pairs[j].key == old.key && _pairs[j].generationA == old.generationA &&
                       _pairs[j].generationB == old.generationB;
    if (!still && PairLive(old)) _events.push_back({old, false});
    ++i;
  }
  i = 0;
  for (const ContactPair& now : _pairs) {
    while (i < _previousPairs.size() && _previousPairs[i].key < now.key) ++i;
    const bool before = i < _previousPairs.size() && _previousPairs[i].key == now.key &&
                        _previousPairs[i].generationA == now.generationA &&
                        _previousPairs[i].generationB == now.generationB;
    if (!before) _events.push_back({now, true});
  }
  // This step's pairs become the base of the next comparison, and both buffers keep their memory.
  _previousPairs.swap(_pairs);
}

void PhysicsEngine::DispatchContacts() {
  // A call made from inside a handler returns at once and leaves the running loop to finish the
  // list.
  if (_dispatching) return;
  _dispatching = true;
  for (std::size_t i = 0; i < _events.size(); ++i) {
    const ContactEvent e = _events[i];
    // A handler of an earlier event may have removed or destroyed one of the two colliders.
    if (!PairLive(e.pair)) continue;
    Deliver(e, true);
    Deliver(e, false);
  }
  _events.clear();
  _dispatching = false;
}

// To the behaviours of one side's object (and of its rigid body's object), about the other side.
void PhysicsEngine::Deliver(const ContactEvent& e, bool sideA) {
  const int self = sideA ? e.pair.a : e.pair.b, other = sideA ? e.pair.b : e.pair.a;
  const ColliderEntry& s = _colliders[static_cast<std::size_t>(self)];
  if (!s.collider || !PairLive(e.pair)) return;
  // The targets are gathered as Refs before a handler runs, because handlers may add or destroy
  // components and upset a walk over the live list.
  _targets.clear();
  const GameObject& own = s.collider->gameObject();
  for (std::size_t k = 0; k < own.componentCount(); ++k)
    if (auto* b = dynamic_cast<Behaviour*>(&own.componentAt(k))) _targets.push_back(Ref<Behaviour>(b));
  if (s.body >= 0) {
    const GameObject& bodyObject = _bodies[static_cast<std::size_t>(s.body)].rigidbody->gameObject();
    // Without this test a collider on the body's own object would have its behaviours called
    // twice.
    if (&bodyObject != &own)
      for (std::size_t k = 0; k < bodyObject.componentCount(); ++k)
        if (auto* b = dynamic_cast<Behaviour*>(&bodyObject.componentAt(k))) _targets.push_back(Ref<Behaviour>(b));
  }
  Collision collision;
  if (e.pair.kind == ContactKind::Collision) {
    const ColliderEntry& o = _colliders[static_cast<std::size_t>(other)];
    collision.collider = Ref<Collider>(o.collider);
    collision.rigidbody = Ref<Rigidbody>(BodyOf(other));
    collision.gameObject = Ref<GameObject>(&o.collider->gameObject());
    collision.point = e.pair.point;
    // The stored normal points towards a, so side B gets it reversed.
    collision.normal = sideA ? e.pair.normal : -e.pair.normal;
    // Velocities from before the step: after it the solver has already stopped the impact.
    auto velocity = [&](int bi) {
      return bi >= 0 ? _bodies[static_cast<std::size_t>(bi)].velocityBeforeStep : Vec3(0);
    };
    // A body falling at (0, -5, 0) onto a static floor reads (0, 5, 0) on its own side, and the
    // floor's side reads (0, -5, 0).
    collision.relativeVelocity = velocity(o.body) - velocity(s.body);
  }
  // Handlers run one by one; each may end the pair for the rest.
  const std::size_t count = _targets.size();
  for (std::size_t k = 0; k < count; ++k) {
    if (!PairLive(e.pair)) return;
    // An earlier handler may have destroyed or disabled this behaviour since the list was made.
    Behaviour* b = _targets[k].get();
    if (!b || !b->isActiveAndEnabled()) continue;
    Collider& otherCollider = *_colliders[static_cast<std::size_t>(other)].collider;
    if (e.pair.kind == ContactKind::Trigger) {
      if (e.enter)
        b->OnTriggerEnter(otherCollider);
      else
        b->OnTriggerExit(otherCollider);
    } else {
      if (e.enter)
        b->OnCollisionEnter(collision);
      else
        b->OnCollisionExit(collision);
    }
  }
}

}  // namespace game::detail
