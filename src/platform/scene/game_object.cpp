/*
 * Creates scene nodes, links them into a tree, switches them on and off and frees them. Inside a
 * world, child creation, activation events and destruction are handed to the World; outside one,
 * the vectors of components and children are edited directly and no events fire. Each object owns
 * its children and components through unique_ptr, while _parent and _transform are plain
 * non-owning pointers.
 */
#include "platform/scene/game_object.h"

#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace game {

GameObject::GameObject(std::string name) : Object(std::move(name)) {
  auto t = std::make_unique<Transform>();
  _transform = t.get();
  t->_gameObject = this;
  // The Transform goes in without Attach, so it holds index 0 from the start and structureVersion
  // stays 0.
  t->_type = &ComponentTypes::Of<Transform>();
  _components.push_back(std::move(t));
}

GameObject::~GameObject() {
  // Children first, then components in reverse order: handles to them read as none before the
  // memory goes.
  _children.clear();
  while (!_components.empty()) _components.pop_back();
}

std::unique_ptr<GameObject> GameObject::CreateDetached(std::string name) {
  return std::unique_ptr<GameObject>(new GameObject(std::move(name)));
}

GameObject& GameObject::CreateChild(std::string name) {
  if (_world) return _world->CreateGameObject(std::move(name), _transform);
  auto child = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
  child->_parent = this;
  GameObject& ref = *child;
  _children.push_back(std::move(child));
  TouchStructure();
  return ref;
}

void GameObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  _activeSelf = active;
  UpdateActiveInHierarchy(_parent ? _parent->_activeInHierarchy : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  // Outside a world this is false whatever the flags say, so a detached object only stores
  // activeSelf. The early return below keeps an unchanged state from firing events again.
  const bool now = _world != nullptr && parentActive && _activeSelf;
  if (now == _activeInHierarchy) return;
  if (now)
    _world->ActivateTree(*this);
  else
    _world->DeactivateTree(*this);
}

void GameObject::Attach(std::unique_ptr<Component> c, const ComponentType& type) {
  c->_gameObject = this;
  c->_type = &type;
  Component& ref = *c;
  _components.push_back(std::move(c));
  TouchStructure();
  if (_world) _world->OnComponentAttached(*this, ref);
}

void GameObject::TouchStructure() {
  // Adding to C in A/B/C raises the counters of C, B and A by one each; their siblings keep
  // theirs.
  for (GameObject* o = this; o; o = o->_parent) ++o->_structureVersion;
}

Component* GameObject::AddComponent(const ComponentType& type) {
  if (!type.create) {
    Log::Error(fmt::format("Component type {} cannot be created", type.name), this);
    return nullptr;
  }
  auto c = type.create();
  Component* ptr = c.get();
  Attach(std::move(c), type);
  return ptr;
}

std::string GameObject::Path() const {
  return _parent ? _parent->Path() + "/" + name() : name();
}

void Destroy(GameObject& object) {
  if (World* w = object.world()) {
    w->Destroy(object);
    return;
  }
  GameObject* parent = object._parent;
  if (!parent) {
    Log::Error("A detached root object is freed by its owner, not destroyed", &object);
    return;
  }
  // Outside a world there are no events: free at once.
  auto& siblings = parent->_children;
  for (auto it = siblings.begin(); it != siblings.end(); ++it)
    if (it->get() == &object) {
      // Erasing frees the whole subtree and invalidates the iterator, so the search must end here.
      siblings.erase(it);
      return;
    }
}

void Destroy(Component& component) {
  GameObject& o = component.gameObject();
  if (World* w = o.world()) {
    w->Destroy(component);
    return;
  }
  if (&component == &o.transform()) {
    Log::Error("A Transform cannot be destroyed", &o);
    return;
  }
  for (auto it = o._components.begin(); it != o._components.end(); ++it)
    if (it->get() == &component) {
      o._components.erase(it);
      return;
    }
}

// Without a world there is no game time to wait for, so the delay is dropped and the undelayed
// form runs.
void Destroy(GameObject& object, float delaySeconds) {
  if (World* w = object.world())
    w->Destroy(object, delaySeconds);
  else
    Destroy(object);
}

}  // namespace game
