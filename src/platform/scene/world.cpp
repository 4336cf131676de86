// World: objects and their events, instantiation, deferred destruction, routines and the frame.
//
// Sections: construction and teardown · objects and hierarchy · activation events ·
// instantiation · destruction · routines · the frame · validation

#include "platform/scene/world.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/core/log.h"
#include "platform/core/programming_error.h"

namespace game {

// ---------------------------------------------------------------- construction and teardown

World::World() {
  // These are starting capacities, not limits. A list that outgrows its own reallocates, so code
  // that runs handlers looks entries up again by index.
  _updaters.reserve(1024);
  _startQueue.reserve(256);
  _startBatch.reserve(256);
  _routines.reserve(256);
}

World::~World() {
  // Does nothing if the host already quit. Otherwise the quit and destroy events run here, while
  // the services still exist.
  Quit();
  // Objects made during teardown are freed without events, before the services they may name.
  _roots.clear();
  // Services go last, newest first: objects' OnDestroy may still have used them.
  for (auto it = _serviceOrder.rbegin(); it != _serviceOrder.rend(); ++it) {
    // The map is keyed by type and _serviceOrder holds bare pointers, so each service is looked up
    // by address. Clearing the map at once would destroy them in no set order.
    for (auto s = _services.begin(); s != _services.end(); ++s)
      if (s->second.get() == *it) {
        _services.erase(s);
        break;
      }
  }
}

// Runs once; later calls return at the first line. _quitting is raised before any handler runs, so
// handlers can read isQuitting(), while _tornDown is raised last and turns Step into a no-op.
void World::Quit() {
  if (_tornDown) return;
  _quitting = true;
  for (const auto& root : _roots) {
    std::vector<Behaviour*> behaviours;
    if (root->activeInHierarchy()) root->GetComponentsInChildren(behaviours, false);
    for (Behaviour* b : behaviours)
      if (b->_awoken) b->OnApplicationQuit();
  }
  // Destroy only queues, so _roots keeps its shape during this loop; the next line does the
  // unlinking. Roots marked to survive a scene unload go as well.
  for (const auto& root : _roots) Destroy(*root);
  RunDeferredDestroys();
  _tornDown = true;
}

// ---------------------------------------------------------------- objects and hierarchy

void World::SetWorld(GameObject& o, World* world) {
  // The whole subtree has to name the world, because Destroy ignores an object whose _world
  // differs and Validate reports one.
  o._world = world;
  for (auto& c : o._children) SetWorld(*c, world);
}

// The object is linked before its active state is worked out, since that depends on the parent. A
// root counts as having an active parent; under an inactive parent the new object stays inactive
// in the hierarchy.
GameObject& World::CreateGameObject(std::string name, Transform* parent) {
  auto o = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
  o->_world = this;
  GameObject& ref = *o;
  AttachOwned(std::move(o), parent ? &parent->gameObject() : nullptr);
  ref.UpdateActiveInHierarchy(parent ? parent->gameObject().activeInHierarchy() : true);
  return ref;
}

// Activation comes last, once the subtree knows its world and its place, so event handlers see a
// complete object.
GameObject& World::Adopt(std::unique_ptr<GameObject> object) {
  SetWorld(*object, this);
  GameObject& ref = *object;
  AttachOwned(std::move(object), nullptr);
  ref.UpdateActiveInHierarchy(true);
  return ref;
}

// Hands ownership to the caller and clears the parent link. Siblings keep their order, at the cost
// of a linear search. No events fire here, and the active flags and _world are left as they were.
std::unique_ptr<GameObject> World::DetachOwned(GameObject& o) {
  auto& list = o._parent ? o._parent->_children : _roots;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == &o) {
      auto owned = std::move(*it);
      list.erase(it);
      o._parent = nullptr;
      return owned;
    }
  // Nothing sound is left to go on with: the hierarchy's links disagree.
  ReportProgrammingError(fmt::format("World: object {} is not where its parent link says", o.name()), &o);
  std::abort();
}

// Appends at the end, so siblings stay in the order they were attached. It sets links only;
// bringing the active state up to date is the caller's job.
void World::AttachOwned(std::unique_ptr<GameObject> o, GameObject* parent) {
  o->_parent = parent;
  if (parent) {
    parent->_children.push_back(std::move(o));
    parent->TouchStructure();
  } else {
    _roots.push_back(std::move(o));
  }
}

void World::DontDestroyOnLoad(GameObject& object) {
  // UnloadScene looks at the flag on roots alone, so it is set at the top. Calling this on a
  // grandchild therefore keeps the entire tree.
  GameObject* root = &object;
  while (root->_parent) root = root->_parent;
  root->_dontDestroyOnLoad = true;
}

// For "A/B/C" the root name is "A" and the rest "B/C", which the inner loop walks as "B", then
// "C". A plain "A" leaves no rest and returns the root itself. Null means no active match.
GameObject* World::Find(std::string_view path) const {
  const auto firstSlash = path.find('/');
  const std::string_view rootName = path.substr(0, firstSlash);
  path = firstSlash == std::string_view::npos ? std::string_view{} : path.substr(firstSlash + 1);
  for (const auto& root : _roots) {
    if (root->name() != rootName || !root->activeInHierarchy()) continue;
    GameObject* at = root.get();
    std::string_view rest = path;
    while (at && !rest.empty()) {
      const auto slash = rest.find('/');
      const std::string_view part = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
      // The first active child with the name is followed, with no return to a later sibling of the
      // same name. If the path fails below this root, the outer loop still tries the next root
      // with that name.
      GameObject* found = nullptr;
      for (const auto& c : at->_children)
        if (c->name() == part && c->activeInHierarchy()) {
          found = c.get();
          break;
        }
      at = found;
    }
    if (at) return at;
  }
  return nullptr;
}

void World::UnloadScene() {
  // Queuing leaves _roots unchanged, so the loop may walk it directly; the objects go when the
  // deferred destroys run.
  for (const auto& root : _roots)
    if (!root->_dontDestroyOnLoad) Destroy(*root);
}

void World::NotifySceneLoaded() {
  // Raised before the listeners run, so they already read the new count.
  ++_scenesLoaded;
  for (std::size_t i = 0; i < _sceneLoaded.size(); ++i) _sceneLoaded[i]();
}

// ---------------------------------------------------------------- activation events

namespace {

// The objects of one activation or deactivation, in hierarchy order. The lists are kept per nesting
// depth (an OnEnable may switch another tree) and reused, so switching an object on or off
// allocates nothing once warm; a deque keeps the outer lists in place while a nested call adds one.
class TreeOrder {
 public:
  // Takes the list for the current depth. An outer switch uses list 0 and one nested inside its
  // handlers uses list 1, so the inner one cannot clear the order the outer is still walking.
  TreeOrder() : _list(Take()) {}
  // Gives the depth back but keeps the list and its capacity. This relies on scopes ending in
  // reverse order of their start, which local variables guarantee.
  ~TreeOrder() { --Depth(); }
  TreeOrder(const TreeOrder&) = delete;
  TreeOrder& operator=(const TreeOrder&) = delete;
  std::vector<GameObject*>& list() { return _list; }

 private:
  static std::deque<std::vector<GameObject*>>& Lists() {
    thread_local std::deque<std::vector<GameObject*>> lists;
    return lists;
  }
  static std::size_t& Depth() {
    thread_local std::size_t depth = 0;
    return depth;
  }
  static std::vector<GameObject*>& Take() {
    auto& lists = Lists();
    // True only when nesting is deeper than this thread has seen before; otherwise an existing
    // list is cleared and used again.
    if (Depth() == lists.size()) lists.emplace_back();
    std::vector<GameObject*>& l = lists[Depth()++];
    l.clear();
    return l;
  }
  std::vector<GameObject*>& _list;
};

}  // namespace

// Does not look at the parent: the caller must know that the root's parent is active, or that it
// has none.
void World::ActivateTree(GameObject& root) {
  // Flags first, for the whole subtree, so that Awake sees its children as active.
  TreeOrder scratch;
  std::vector<GameObject*>& order = scratch.list();
  // The lambda receives itself as an argument, because a lambda has no name of its own to recurse
  // with.
  auto mark = [&](auto& self, GameObject& o) -> void {
    // An object switched off by itself ends the branch, so everything below it stays inactive too.
    // One already active is skipped, so its events do not fire twice.
    if (!o._activeSelf || o._activeInHierarchy) return;
    o._activeInHierarchy = true;
    order.push_back(&o);
    for (auto& c : o._children) self(self, *c);
  };
  mark(mark, root);
  for (GameObject* o : order) {
    // The size is read on each turn because Awake may add components. One that was already woken
    // when attached is passed over by the _awoken and _enabledState tests.
    for (std::size_t i = 0; i < o->_components.size(); ++i) {
      if (!o->_activeInHierarchy) break;  // an earlier event deactivated it again
      auto* b = dynamic_cast<Behaviour*>(o->_components[i].get());
      if (!b) continue;
      if (!b->_awoken) {
        // Set before the call, so a nested activation from inside Awake cannot wake the behaviour
        // twice. Disabled behaviours are woken as well; only OnEnable waits for _enabled.
        b->_awoken = true;
        b->Awake();
      }
      // Everything is tested again because Awake may have deactivated the object, disabled or
      // already enabled the behaviour, or queued the object for destruction.
      if (o->_activeInHierarchy && b->_enabled && !b->_enabledState && !o->_destroyPending) EnableBehaviour(*b);
    }
  }
}

// Clears the flags of the whole subtree before any handler runs, so OnDisable sees its children as
// inactive.
void World::DeactivateTree(GameObject& root) {
  TreeOrder scratch;
  std::vector<GameObject*>& order = scratch.list();
  auto mark = [&](auto& self, GameObject& o) -> void {
    // Below an inactive object everything is inactive already, so the branch needs no visit.
    if (!o._activeInHierarchy) return;
    o._activeInHierarchy = false;
    order.push_back(&o);
    for (auto& c : o._children) self(self, *c);
  };
  mark(mark, root);
  for (GameObject* o : order) {
    for (std::size_t i = 0; i < o->_components.size(); ++i) {
      auto* b = dynamic_cast<Behaviour*>(o->_components[i].get());
      if (!b) continue;
      // Deactivation ends every routine of the object's behaviours, disabled ones included.
      if (b->_routineCount > 0) StopAllRoutines(*b);
      // _enabledState records that OnEnable ran without a matching OnDisable, so a behaviour that
      // was disabled all along gets no OnDisable.
      if (b->_enabledState) DisableBehaviour(*b);
    }
  }
}

// A behaviour that has started rejoins the update lists at once. One that has not goes through the
// start queue, which is what keeps Update from running before Start.
void World::EnableBehaviour(Behaviour& b) {
  b._enabledState = true;
  if (b._started)
    JoinUpdateLists(b);
  else if (!b._startQueued) {
    // Switching off and on again before the start pass must not add a second entry. The entry is a
    // Ref, so it reads as none if the behaviour is destroyed while waiting.
    b._startQueued = true;
    _startQueue.push_back(Ref<Behaviour>(&b));
  }
  // The handler runs last, with all bookkeeping done, so it may disable its own behaviour again.
  b.OnEnable();
}

// A waiting start queue entry is left in place; RunStarts drops it if the behaviour is still off
// by then.
void World::DisableBehaviour(Behaviour& b) {
  b._enabledState = false;
  LeaveUpdateLists(b);
  b.OnDisable();
}

void World::OnComponentAttached(GameObject& o, Component& c) {
  auto* b = dynamic_cast<Behaviour*>(&c);
  // On an inactive object nothing happens yet: ActivateTree wakes the component when the object is
  // switched on.
  if (!b || !o._activeInHierarchy) return;
  b->_awoken = true;
  b->Awake();
  if (o._activeInHierarchy && b->_enabled && !b->_enabledState) EnableBehaviour(*b);
}

// An index below zero means "not in the list", so joining twice is harmless. RunStarts relies on
// this when Start itself switched the behaviour off and on.
void World::JoinUpdateLists(Behaviour& b) {
  const ComponentType& t = b.type();
  if (t.hasUpdate && b._updateIndex < 0) {
    b._updateIndex = static_cast<int>(_updaters.size());
    _updaters.push_back(&b);
  }
  if (t.hasLateUpdate && b._lateUpdateIndex < 0) {
    b._lateUpdateIndex = static_cast<int>(_lateUpdaters.size());
    _lateUpdaters.push_back(&b);
  }
}

void World::LeaveUpdateLists(Behaviour& b) {
  // Holes keep the order stable; the lists are compacted between passes.
  if (b._updateIndex >= 0) {
    // Erasing would shift the later entries and falsify the index each of them stores, and would
    // upset a pass that is walking the list now.
    _updaters[static_cast<std::size_t>(b._updateIndex)] = nullptr;
    b._updateIndex = -1;
    ++_updaterHoles;
  }
  if (b._lateUpdateIndex >= 0) {
    _lateUpdaters[static_cast<std::size_t>(b._lateUpdateIndex)] = nullptr;
    b._lateUpdateIndex = -1;
    ++_lateUpdaterHoles;
  }
}

// With one hole, [A, null, C] becomes [A, C] and C's stored index goes from 2 to 1. The index
// member passed in must be the one that belongs to the list.
void World::CompactList(std::vector<Behaviour*>& list, int& holes, int Behaviour::*index) {
  if (holes == 0) return;
  std::size_t w = 0;
  for (Behaviour* b : list)
    if (b) {
      b->*index = static_cast<int>(w);
      // w never overtakes the read position, so no entry is overwritten before it has been read.
      list[w++] = b;
    }
  list.resize(w);
  holes = 0;
}

// ---------------------------------------------------------------- instantiation

std::unique_ptr<GameObject> World::CopyTree(const GameObject& source,
                                            std::vector<std::pair<const Object*, Object*>>& map, World* world) {
  // The copy takes the source's own active flag but not its state in the hierarchy, which is
  // settled once the copy is attached. No events fire while copying.
  auto copy = std::unique_ptr<GameObject>(new GameObject(source.name()));
  copy->_tag = source._tag;
  copy->_tagId = source._tagId;
  copy->_layer = source._layer;
  copy->_activeSelf = source._activeSelf;
  copy->_world = world;
  // Every copied object, transform and component is recorded beside its source. Refs are rewritten
  // only after the full tree exists, since a field may name something copied later.
  map.emplace_back(&source, copy.get());
  // The transform exists already; copy its local placement.
  copy->_transform->_localPosition = source._transform->_localPosition;
  copy->_transform->_localRotation = source._transform->_localRotation;
  copy->_transform->_localScale = source._transform->_localScale;
  map.emplace_back(source._transform, copy->_transform);
  // Component 0 is the transform, handled above.
  for (std::size_t i = 1; i < source._components.size(); ++i) {
    const Component& c = *source._components[i];
    const ComponentType& type = c.type();
    if (!type.clone) {
      // The left-out component gets no map entry, so copied refs that named it keep pointing at
      // the original.
      Log::Error(fmt::format("Component {} cannot be copied; left out of the copy", type.name), &source);
      continue;
    }
    auto cc = type.clone(c);
    // The owner and type links are set by hand, because the clone is put into the list directly
    // and no attach event runs.
    cc->_gameObject = copy.get();
    cc->_type = &type;
    map.emplace_back(&c, cc.get());
    copy->_components.push_back(std::move(cc));
  }
  for (const auto& child : source._children) {
    auto cc = CopyTree(*child, map, world);
    cc->_parent = copy.get();
    copy->_children.push_back(std::move(cc));
  }
  return copy;
}

namespace {
// Re-points every Ref field that names an object of the source hierarchy at its copy.
class RemapVisitor final : public RecursiveFieldVisitor {
 public:
  // The map must be sorted by source address and must outlive the visitor, which keeps a reference
  // to it.
  explicit RemapVisitor(const std::vector<std::pair<const Object*, Object*>>& sortedMap) : _map(sortedMap) {}
  void VisitRef(std::string_view, RefField& ref) override {
    Object* target = ref.Get();
    if (!target) return;
    auto it = std::lower_bound(_map.begin(), _map.end(), target,
                               [](const auto& e, const Object* o) { return e.first < o; });
    // lower_bound gives the first source not below the target, which may be a different object,
    // hence the equality test. A ref to something outside the copied tree is left alone.
    if (it != _map.end() && it->first == target) ref.Assign(it->second);
  }

 private:
  const std::vector<std::pair<const Object*, Object*>>& _map;
};
}  // namespace

void World::RemapCopiedRefs(std::vector<std::pair<const Object*, Object*>>& map) {
  // Sorting by source address allows the binary search in RemapVisitor. It reorders the caller's
  // map, so the copying order is lost afterwards.
  std::sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  RemapVisitor remap(map);
  for (const auto& [src, dst] : map)
    if (auto* c = dynamic_cast<Component*>(dst)) c->Fields(remap);
}

void World::CopyDetachedInto(const GameObject& source, GameObject& target) {
  // Components and children are appended below without firing any events, so an object living in a
  // world is refused.
  if (target._world) {
    Log::Error("CopyDetachedInto: the target is in a world; use Instantiate", &target);
    return;
  }
  // Copy the whole tree detached, then move its parts onto `target` so that refs to the source
  // root land on `target` itself.
  std::vector<std::pair<const Object*, Object*>> map;
  std::unique_ptr<GameObject> copy = CopyTree(source, map, nullptr);
  // The temporary root and its transform are about to be discarded. Redirecting their entries
  // makes a ref to the source root resolve to `target`, not to memory freed at the end of this
  // function.
  for (auto& [src, dst] : map) {
    if (dst == copy.get())
      dst = &target;
    else if (dst == copy->_transform)
      dst = target._transform;
  }
  target._tag = copy->_tag;
  target.SetLayer(copy->_layer);
  target._activeSelf = copy->_activeSelf;
  target._transform->SetLocalPosition(copy->_transform->_localPosition);
  target._transform->SetLocalRotation(copy->_transform->_localRotation);
  target._transform->SetLocalScale(copy->_transform->_localScale);
  for (std::size_t i = 1; i < copy->_components.size(); ++i) {
    // Only the owning pointers move; the components keep their addresses, so their map entries
    // stay valid for the remapping at the end.
    copy->_components[i]->_gameObject = &target;
    target._components.push_back(std::move(copy->_components[i]));
  }
  // Drops the emptied slots and leaves the temporary root with just its own transform.
  copy->_components.resize(1);
  for (auto& child : copy->_children) {
    child->_parent = &target;
    target._children.push_back(std::move(child));
  }
  copy->_children.clear();
  target.TouchStructure();
  RemapCopiedRefs(map);
}

GameObject& World::InstantiateImpl(const GameObject& original, Transform* parent, const Vec3* position,
                                   const Quat* rotation, bool active) {
  std::vector<std::pair<const Object*, Object*>> map;
  auto copy = CopyTree(original, map, this);
  // Done before the copy is attached or activated, so no handler can see a ref that still points
  // into the original.
  RemapCopiedRefs(map);
  GameObject& ref = *copy;
  // With its own flag off, the root ends the activation at once, and nothing in the copy is woken.
  if (!active) ref._activeSelf = false;
  // Linked before it is placed, because a world position can only be turned into a local one once
  // the parent is known.
  AttachOwned(std::move(copy), parent ? &parent->gameObject() : nullptr);
  // CopyTree wrote the local placement straight into the fields, bypassing the setters, and the
  // parent has just changed.
  ref._transform->MarkDirty();
  // Placed before the events fire, so Awake and OnEnable see the final placement.
  if (position) ref._transform->SetPosition(*position);
  if (rotation) ref._transform->SetRotation(*rotation);
  ref.UpdateActiveInHierarchy(parent ? parent->gameObject().activeInHierarchy() : true);
  return ref;
}

GameObject& World::Instantiate(const GameObject& original, Transform* parent) {
  return InstantiateImpl(original, parent, nullptr, nullptr, true);
}

GameObject& World::InstantiateInactive(const GameObject& original, Transform* parent) {
  return InstantiateImpl(original, parent, nullptr, nullptr, false);
}

GameObject& World::Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
  return InstantiateImpl(original, parent, &position, &rotation, true);
}

Component& World::CopiedComponent(const Component& original, GameObject& copy) {
  // The copy's component at the same index as the original on its object.
  const std::size_t index = original.gameObject().ComponentIndex(original);
  return *copy._components[std::min(index, copy._components.size() - 1)];
}

// ---------------------------------------------------------------- destruction

void World::Destroy(GameObject& object) {
  // The pending mark lets an object be queued once at most. It also keeps ActivateTree from
  // enabling behaviours on an object that is about to go.
  if (object._world != this || object._destroyPending) return;
  object._destroyPending = true;
  _destroyQueue.push_back(Ref<Object>(&object));
}

void World::Destroy(Component& component) {
  if (&component == &component.gameObject().transform()) {
    Log::Error("A Transform cannot be destroyed; destroy its object instead", &component);
    return;
  }
  // Components carry no pending mark, so one may be queued twice. The first entry invalidates it
  // and the second then reads as none.
  _destroyQueue.push_back(Ref<Object>(&component));
}

void World::Destroy(GameObject& object, float delaySeconds) {
  if (delaySeconds <= 0) {
    Destroy(object);
    return;
  }
  // Due on the scaled clock: at time 10 a delay of 2.5 gives 12.5, and a time scale of 0 holds it
  // off. The object is not marked pending until then.
  _delayedDestroys.push_back({Ref<GameObject>(&object), time.time + delaySeconds});
}

// Events come as OnDisable, then OnDestroy, with routines stopped before both. A behaviour that
// was never woken gets no OnDestroy.
void World::TearDownBehaviour(Behaviour& b) {
  if (b._routineCount > 0) StopAllRoutines(b);
  if (b._enabledState) DisableBehaviour(b);
  LeaveUpdateLists(b);
  if (b._awoken) b.OnDestroy();
  // Routines started by OnDestroy itself end here too.
  if (b._routineCount > 0) StopAllRoutines(b);
}

void World::DestroyNow(GameObject& o, std::vector<std::unique_ptr<GameObject>>& graveyard) {
  if (o.destroyed()) return;  // went already, as a child of an earlier entry of the batch
  o._destroyPending = true;
  // Children first; a handler may add or remove children, so take them one by one from the back.
  for (std::size_t i = o._children.size(); i-- > 0;)
    if (i < o._children.size()) DestroyNow(*o._children[i], graveyard);
  // Later components are torn down first. The bound is tested again on each turn because a handler
  // may have removed some.
  for (std::size_t i = o._components.size(); i-- > 0;) {
    if (i >= o._components.size()) continue;
    if (auto* b = dynamic_cast<Behaviour*>(o._components[i].get())) TearDownBehaviour(*b);
  }
  o._activeInHierarchy = false;
  // If A is destroyed with its child B, B sees a pending parent and stays linked, and only A moves
  // to the graveyard, owning B. The same holds when B was queued before A.
  if (o._parent == nullptr || !o._parent->_destroyPending) {
    // Unlink the top of the destroyed subtree; the rest goes with it.
    graveyard.push_back(DetachOwned(o));
  }
  // Handles read as none from here on, though memory is freed only after the whole batch.
  for (auto& c : o._components) c->Invalidate();
  o.Invalidate();
}

void World::DestroyComponentNow(Component& c) {
  GameObject& o = c.gameObject();
  if (auto* b = dynamic_cast<Behaviour*>(&c)) TearDownBehaviour(*b);
  for (auto it = o._components.begin(); it != o._components.end(); ++it)
    if (it->get() == &c) {
      c.Invalidate();
      // Parked, not freed, so the component's memory lasts until the queue has fully drained.
      _componentGraveyard.push_back(std::move(*it));
      o._components.erase(it);
      return;
    }
}

void World::RunDelayedDestroys() {
  if (_delayedDestroys.empty()) return;
  // The index moves on only when an entry is kept, since erasing shifts the next one into the same
  // place.
  for (std::size_t i = 0; i < _delayedDestroys.size();) {
    DelayedDestroy& d = _delayedDestroys[i];
    if (!d.object) {
      _delayedDestroys.erase(_delayedDestroys.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (time.time + 1e-7 >= d.time) {
      // Taken out before the erase, which leaves `d` referring to a different entry or to none.
      GameObject* o = d.object.get();
      _delayedDestroys.erase(_delayedDestroys.begin() + static_cast<std::ptrdiff_t>(i));
      Destroy(*o);
    } else {
      ++i;
    }
  }
}

void World::RunDeferredDestroys() {
  // Handlers may destroy more; keep going until nothing is queued.
  while (!_destroyQueue.empty()) {
    // Handlers queue into the emptied _destroyQueue while this batch is walked; the outer loop
    // picks those up as the next round.
    _destroyBatch.swap(_destroyQueue);
    for (const Ref<Object>& r : _destroyBatch) {
      // None if an earlier entry already took it, for example as part of a destroyed parent.
      Object* target = r.get();
      if (!target) continue;
      if (auto* o = dynamic_cast<GameObject*>(target))
        DestroyNow(*o, _graveyard);
      else if (auto* c = dynamic_cast<Component*>(target))
        DestroyComponentNow(*c);
    }
    _destroyBatch.clear();
  }
  // All events have run by now, so this only releases memory.
  _graveyard.clear();
  _componentGraveyard.clear();
}

// ---------------------------------------------------------------- routines

RoutineHandle World::StartRoutine(Behaviour& owner, Routine routine) {
  // The world takes over the coroutine frame here and must destroy it itself, when the routine
  // ends or is stopped.
  auto h = routine.Release();
  if (!h) return {};
  const std::uint32_t id = _nextRoutineId++;
  _routines.push_back({h, &owner, id, 0.0, 0, false, false, false});
  // Counted before the first resume, because ResumeRoutine lowers the count if the routine ends
  // straight away.
  ++owner._routineCount;
  // Runs the routine up to its first suspension now, inside the caller's call, not in the routine
  // phase.
  ResumeRoutine(_routines.size() - 1);
  // The routine may have ended at once; the handle then refers to none.
  return RoutineHandle{id};
}

void World::ResumeRoutine(std::size_t index) {
  // While this is set, stopping the routine only marks it dead, since a coroutine frame must not
  // be destroyed while it executes.
  _routines[index].running = true;
  auto h = _routines[index].handle;
  h.resume();
  // The vector may have grown while the routine ran; look the entry up again.
  RoutineEntry& e = _routines[index];
  e.running = false;
  if (e.dead || h.done()) {
    // A routine stopped while running was already counted out by the stop call; one that finished
    // by itself is counted out here.
    if (!e.dead) {
      e.dead = true;
      ++_deadRoutines;
      --e.owner->_routineCount;
    }
    h.destroy();
    e.handle = {};
    return;
  }
  const auto& p = h.promise();
  // The next frame is the earliest, even for a wait of zero seconds. A routine started during
  // Update in frame 10 gets 11, so the routine phase of frame 10 passes it over.
  e.wakeFrame = time.frameCount + 1;
  e.unscaled = p.waitUnscaled;
  // A wait of 0.5 begun at time 4.0 wakes at 4.5 on the chosen clock. Other kinds get 0.0, which
  // leaves the frame test alone to decide.
  e.wakeTime = p.wake == Routine::WakeKind::Time ? (p.waitUnscaled ? time.unscaledTime : time.time) + p.waitSeconds : 0.0;
}

void World::StopRoutine(Behaviour& owner, RoutineHandle handle) {
  if (!handle) return;
  for (RoutineEntry& e : _routines) {
    if (e.id != handle.id) continue;
    // A handle has an effect only through the behaviour that started the routine.
    if (e.dead || e.owner != &owner) return;
    e.dead = true;
    ++_deadRoutines;
    --owner._routineCount;
    // A routine stopping itself is destroyed once it suspends.
    if (!e.running) {
      e.handle.destroy();
      e.handle = {};
    }
    return;
  }
}

// Entries are marked dead but stay in the vector, so a RunRoutines pass in progress keeps its
// indexes. They are erased at the end of that pass.
void World::StopAllRoutines(Behaviour& owner) {
  for (RoutineEntry& e : _routines) {
    if (e.dead || e.owner != &owner) continue;
    e.dead = true;
    ++_deadRoutines;
    if (!e.running) {
      e.handle.destroy();
      e.handle = {};
    }
  }
  owner._routineCount = 0;
}

std::size_t World::runningRoutineCount() const {
  return static_cast<std::size_t>(std::count_if(_routines.begin(), _routines.end(), [](const RoutineEntry& e) { return !e.dead; }));
}

void World::RunRoutines() {
  // Summed frame steps can land just short of the wake time. With a wake at 0.5 and the clock at
  // 0.4999995, the sum is 0.5000005 and the routine resumes in this frame.
  const double eps = 1e-6;
  for (std::size_t i = 0; i < _routines.size(); ++i) {
    const RoutineEntry& e = _routines[i];
    if (e.dead || e.running || time.frameCount < e.wakeFrame) continue;
    const double now = e.unscaled ? time.unscaledTime : time.time;
    if (now + eps < e.wakeTime) continue;
    ResumeRoutine(i);
  }
  if (_deadRoutines > 0) {
    // A dead entry that is still running stays, because its ResumeRoutine call has yet to return
    // to it; the recount below keeps it in the tally.
    std::erase_if(_routines, [](const RoutineEntry& e) { return e.dead && !e.running; });
    _deadRoutines = static_cast<int>(std::count_if(_routines.begin(), _routines.end(), [](const RoutineEntry& e) { return e.dead; }));
  }
}

// ---------------------------------------------------------------- the frame

void World::AddPhaseHook(Phase phase, std::function<void()> hook) {
  _phaseHooks[static_cast<int>(phase)].push_back(std::move(hook));
}

void World::RunPhase(Phase phase) {
  auto& hooks = _phaseHooks[static_cast<int>(phase)];
  for (std::size_t i = 0; i < hooks.size(); ++i) hooks[i]();
}

void World::RunStarts() {
  // Behaviours enabled during this pass go into the other list, so their Start comes in the next
  // frame.
  _startBatch.swap(_startQueue);
  for (const Ref<Behaviour>& r : _startBatch) {
    Behaviour* b = r.get();
    if (!b) continue;
    // Cleared even when Start is skipped, otherwise a later OnEnable could not queue the behaviour
    // again.
    b->_startQueued = false;
    // Not enabled and active now: it queues again on its next OnEnable.
    if (b->_started || !b->_enabledState) continue;
    // Set before the call, so switching off and on inside Start rejoins the update lists and does
    // not queue a second Start.
    b->_started = true;
    b->Start();
    // RunUpdates comes next in Step, so the first Update follows in the same frame as Start.
    if (b->_enabledState) JoinUpdateLists(*b);
  }
  _startBatch.clear();
}

void World::RunUpdates() {
  CompactList(_updaters, _updaterHoles, &Behaviour::_updateIndex);
  // Fixed before the pass: a behaviour that joins during an Update is appended beyond n and waits
  // for the next frame.
  const std::size_t n = _updaters.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A hint to load the behaviour eight places ahead into the cache; it has no effect on results.
    if (i + 8 < n) __builtin_prefetch(_updaters[i + 8]);
    // Null marks a behaviour that left the list, possibly during this very pass.
    if (Behaviour* b = _updaters[i]) b->Update();
  }
}

void World::RunLateUpdates() {
  CompactList(_lateUpdaters, _lateUpdaterHoles, &Behaviour::_lateUpdateIndex);
  // The size is read anew here, unlike in RunUpdates, so a behaviour joining during the pass still
  // gets LateUpdate in this frame.
  for (std::size_t i = 0; i < _lateUpdaters.size(); ++i)
    if (Behaviour* b = _lateUpdaters[i]) b->LateUpdate();
}

void World::Step(float realDeltaSeconds) {
  if (_tornDown) return;
  // 1. time
  time.unscaledDeltaTime = std::clamp(realDeltaSeconds, 0.0f, time.maximumDeltaTime);
  // With a maximum of 0.1 and a scale of 0.5, a real step of 2.0 gives 0.1 unscaled and 0.05
  // scaled. A negative scale counts as 0, so time never runs backwards.
  time.deltaTime = time.unscaledDeltaTime * std::max(time.timeScale, 0.0f);
  time.time += time.deltaTime;
  time.unscaledTime += time.unscaledDeltaTime;
  ++time.frameCount;
  // 2. input
  input.BeginFrame();
  // 3. physics
  RunPhase(Phase::Physics);
  // 4-6. Start, Update, routines
  RunStarts();
  RunUpdates();
  RunRoutines();
  // 7-8. animation, particles
  RunPhase(Phase::Animation);
  RunPhase(Phase::Particles);
  // 9-10. LateUpdate, after-update
  RunLateUpdates();
  RunPhase(Phase::AfterUpdate);
  // 11. render
  RunPhase(Phase::Render);
  // 12. end of frame
  RunPhase(Phase::EndOfFrame);
  // Comes before the deferred destroys, so an object whose delay has run out is gone by the end of
  // this same frame.
  RunDelayedDestroys();
  RunDeferredDestroys();
#ifdef GAME_VALIDATE
  Validate();
#endif
}

// ---------------------------------------------------------------- validation

void World::Validate() const {
  auto fail = [](const char* what, const Object& o) {
    ReportProgrammingError(fmt::format("World::Validate: {} ({} #{})", what, o.name(), o.GetInstanceID()), &o);
  };
  auto check = [&](auto& self, const GameObject& o, const GameObject* parent, bool parentActive) -> void {
    if (o._parent != parent) fail("parent link broken", o);
    if (o._world != this) fail("object of another world", o);
    if (o.destroyed()) fail("destroyed object still linked", o);
    // An object must be active exactly when its own flag is set and its parent is active; roots
    // are checked as if under an active parent.
    if (o._activeInHierarchy != (parentActive && o._activeSelf)) fail("activeInHierarchy stale", o);
    for (const auto& c : o._components) {
      if (&c->gameObject() != &o) fail("component owner link broken", *c);
      if (auto* b = dynamic_cast<const Behaviour*>(c.get())) {
        // Objects waiting for destruction are exempt, since ActivateTree does not enable their
        // behaviours.
        if (b->_enabledState != (o._activeInHierarchy && b->_enabled && b->_awoken) && !o._destroyPending)
          fail("behaviour enabled state stale", *b);
        if (b->_updateIndex >= 0 && _updaters[static_cast<std::size_t>(b->_updateIndex)] != b)
          fail("update list index broken", *b);
      }
    }
    for (const auto& c : o._children) self(self, *c, &o, o._activeInHierarchy);
  };
  for (const auto& r : _roots) check(check, *r, nullptr, true);
  // The reverse of the check above: each entry that is not a hole must name its own slot, which
  // also exposes a behaviour listed twice.
  for (std::size_t i = 0; i < _updaters.size(); ++i)
    if (_updaters[i] && _updaters[i]->_updateIndex != static_cast<int>(i)) fail("updater at wrong index", *_updaters[i]);
}

}  // namespace game
