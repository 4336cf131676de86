#pragma once
// GameObject: a named node of the scene with a tag, a layer, an active flag, a Transform and an
// ordered list of components. A GameObject owns its components and its children.
// Objects created with GameObject::CreateDetached (templates) live outside any world and never
// receive events.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_type_impl.h"
#include "platform/scene/transform.h"

namespace game {

class World;

class GameObject final : public Object {
 public:
  // A root object outside any world: a template, or content being built.
  static std::unique_ptr<GameObject> CreateDetached(std::string name);
  ~GameObject() override;

  Transform& transform() const { return *_transform; }
  World* world() const { return _world; }

  const std::string& tag() const { return _tag; }
  void SetTag(std::string tag) {
    _tagId = TagId(tag);
    _tag = std::move(tag);
  }
  bool CompareTag(std::string_view tag) const { return _tag == tag; }
  // The cheap form for every frame: one integer compare (`static const TagId kEnemy{"Enemy"};`).
  bool CompareTag(TagId tag) const { return _tagId == tag; }
  int layer() const { return _layer; }
  void SetLayer(int layer) {
    layer &= 31;
    if (layer == _layer) return;
    _layer = layer;
    ++_layerChanges;
  }
  // Counts SetLayer calls that changed a layer, over all objects of the process: caches of layers
  // (the physics queries' per-layer sets) compare it to know when to look again. Starts at 0.
  static std::uint64_t LayerChangeCount() { return _layerChanges; }
  // Grows whenever a component or a child is added to this object or anywhere below it: a cache of
  // what a subtree holds compares it to know when to look again. Removals do not count.
  std::uint32_t structureVersion() const { return _structureVersion; }

  bool activeSelf() const { return _activeSelf; }
  // Active itself and every parent, and in a world.
  bool activeInHierarchy() const { return _activeInHierarchy; }
  // Activates or deactivates the object; in a world this fires the events below it.
  void SetActive(bool active);

  // Creates a child object (in the same world, if any) at the parent's placement.
  GameObject& CreateChild(std::string name);
  GameObject* parent() const { return _parent; }
  std::size_t childCount() const { return _children.size(); }
  GameObject& child(std::size_t i) const { return *_children[i]; }

  // Adds a component; in an active object it gets Awake and OnEnable before this returns.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c), ComponentTypes::Of<T>());
    return ref;
  }
  // Adds a component made by its registered type.
  Component* AddComponent(const ComponentType& type);

  template <class T>
  T* GetComponent() const {
    for (const auto& c : _components)
      if (auto* t = ComponentAs<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : _components)
      if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    GetComponents(out);
    return out;
  }
  // Own components first, then children depth-first. Without includeInactive, descendants whose
  // own active flag is off are skipped with their subtrees; the object's own components are always
  // searched, so an inactive spare copy can still collect what sits below it.
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    GetComponents(out);
    for (const auto& child : _children)
      if (includeInactive || child->_activeSelf) child->GetComponentsInChildren(out, includeInactive);
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& child : _children)
      if (includeInactive || child->_activeSelf)
        if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->_parent)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

  std::size_t componentCount() const { return _components.size(); }
  // Position of `c` in this object's component list (0 is the Transform); 0 when it is not here.
  std::size_t ComponentIndex(const Component& c) const {
    for (std::size_t i = 0; i < _components.size(); ++i)
      if (_components[i].get() == &c) return i;
    return 0;
  }
  Component& componentAt(std::size_t i) const { return *_components[i]; }

  bool dontDestroyOnLoad() const { return _dontDestroyOnLoad; }
  // True from the Destroy call until the end of the frame.
  bool destroyPending() const { return _destroyPending; }
  // "Root/Child/Grandchild".
  std::string Path() const;

 private:
  friend class World;
  friend class Transform;
  friend void Destroy(GameObject&);
  friend void Destroy(Component&);
  explicit GameObject(std::string name);
  void Attach(std::unique_ptr<Component> c, const ComponentType& type);
  void UpdateActiveInHierarchy(bool parentActive);
  void TouchStructure();  // bumps structureVersion here and in every parent

  Transform* _transform = nullptr;
  std::vector<std::unique_ptr<Component>> _components;
  std::vector<std::unique_ptr<GameObject>> _children;
  GameObject* _parent = nullptr;
  World* _world = nullptr;
  std::string _tag = "Untagged";
  TagId _tagId;  // of _tag
  int _layer = 0;
  bool _activeSelf = true;
  bool _activeInHierarchy = false;
  bool _dontDestroyOnLoad = false;
  bool _destroyPending = false;
  std::uint32_t _structureVersion = 0;
  static inline std::uint64_t _layerChanges = 0;
};

// Destroys an object (with its children) or one component at the end of the frame; objects outside
// any world are freed at once.
void Destroy(GameObject& object);
void Destroy(Component& component);
// Destroys the object `delaySeconds` of game time from now.
void Destroy(GameObject& object, float delaySeconds);

}  // namespace game
