#pragma once
// World: the scene and the frame. World::Step(realDelta) runs one frame, always in this order:
//
//   1 time  2 input  3 physics (fixed steps)  4 Start  5 Update  6 routines  7 animation
//   8 particles  9 LateUpdate  10 after-update (instance pool)  11 render  12 deferred destroys
//
// Host services (physics, rendering, ...) live in the world as WorldService objects and hook the
// phases they own. The same World runs with a window or headless; headless, the caller picks
// realDelta and feeds input, so every run is deterministic.

#include <coroutine>
#include <functional>
#include <memory>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/scene/routine.h"

namespace game {

class World;

// The phases a service can hook, in frame order.
enum class Phase { Physics, Animation, Particles, AfterUpdate, Render, EndOfFrame, kCount };

// A host service owned by the world; made on first use by World::GetService<T>().
class WorldService {
 public:
  virtual ~WorldService() = default;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- objects ---
  // A new empty active object, a root or under `parent`.
  GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);
  // Copies a template (or any object) into the scene at its own local placement, under `parent`
  // or as a root. Refs inside the copied hierarchy are remapped to the copy; refs outside stay.
  GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
  // A copy whose root is inactive: no events fire until it is activated (spares of a pool).
  GameObject& InstantiateInactive(const GameObject& original, Transform* parent = nullptr);
  // The same, placed at a world position and rotation.
  GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
  // Copies the object of a component and returns the copy's matching component.
  template <class T>
    requires std::is_base_of_v<Component, T>
  T& Instantiate(const T& original, Transform* parent = nullptr) {
    return static_cast<T&>(CopiedComponent(original, Instantiate(original.gameObject(), parent)));
  }
  template <class T>
    requires std::is_base_of_v<Component, T>
  T& Instantiate(const T& original, Vec3 position, Quat rotation, Transform* parent = nullptr) {
    return static_cast<T&>(CopiedComponent(original, Instantiate(original.gameObject(), position, rotation, parent)));
  }
  // Takes ownership of a detached object (built in code or loaded) and adds it as a root.
  GameObject& Adopt(std::unique_ptr<GameObject> object);
  // Content building, outside any world: makes the detached object `target` a copy of `source`
  // (tag, layer, active flag, local placement), appending copies of its components after target's
  // own and copies of its children after target's own. Refs inside `source` are remapped to the
  // copy; `target` keeps its name.
  static void CopyDetachedInto(const GameObject& source, GameObject& target);

  // Deferred to the end of the frame; the object stays alive until then.
  void Destroy(GameObject& object);
  void Destroy(Component& component);
  void Destroy(GameObject& object, float delaySeconds);
  // Keeps a root object (the root of `object`) through UnloadScene.
  void DontDestroyOnLoad(GameObject& object);

  // "Root/Child/Grandchild": a root object's name, then child names. Active objects only.
  GameObject* Find(std::string_view path) const;
  // The first component of type T on an active object, roots in order, depth-first.
  template <class T>
  T* FindObjectOfType() const {
    for (const auto& root : _roots)
      if (root->activeInHierarchy())
        if (auto* t = root->GetComponentInChildren<T>(false)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (const auto& root : _roots)
      if (root->activeInHierarchy()) root->GetComponentsInChildren(out, false);
    return out;
  }
  std::size_t rootCount() const { return _roots.size(); }
  GameObject& root(std::size_t i) const { return *_roots[i]; }

  // Destroys every root object not kept by DontDestroyOnLoad (at the end of the frame).
  void UnloadScene();
  // Tells the listeners that a scene finished loading.
  void NotifySceneLoaded();
  void OnSceneLoaded(std::function<void()> listener) { _sceneLoaded.push_back(std::move(listener)); }
  int scenesLoaded() const { return _scenesLoaded; }

  // --- the frame ---
  void Step(float realDeltaSeconds);
  // OnApplicationQuit to every behaviour of active objects, then the scene is torn down.
  void Quit();
  bool isQuitting() const { return _quitting; }

  Time time;
  Input input;

  // --- services ---
  // The world's service of type T, made (T(World&)) on first use.
  template <class T>
  T& GetService() {
    auto it = _services.find(typeid(T));
    if (it != _services.end()) return static_cast<T&>(*it->second);
    auto service = std::make_unique<T>(*this);
    T& ref = *service;
    _services.emplace(typeid(T), std::move(service));
    _serviceOrder.push_back(&ref);
    return ref;
  }
  template <class T>
  T* FindService() const {
    auto it = _services.find(typeid(T));
    return it == _services.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  // Runs `hook` in `phase` of every frame, after the hooks added before it.
  void AddPhaseHook(Phase phase, std::function<void()> hook);

  // --- routines (used through Behaviour) ---
  RoutineHandle StartRoutine(Behaviour& owner, Routine routine);
  void StopRoutine(Behaviour& owner, RoutineHandle handle);
  void StopAllRoutines(Behaviour& owner);
  std::size_t runningRoutineCount() const;

  // Checks the scene's links and lists; aborts with a message on the first broken one.
  void Validate() const;

 private:
  friend class GameObject;
  friend class Behaviour;
  friend class Transform;

  struct RoutineEntry {
    std::coroutine_handle<Routine::promise_type> handle;
    Behaviour* owner;
    std::uint32_t id;
    double wakeTime;
    std::int64_t wakeFrame;
    bool unscaled;
    bool running;
    bool dead;
  };
  struct DelayedDestroy {
    Ref<GameObject> object;
    double time;
  };

  // events
  void ActivateTree(GameObject& root);
  void DeactivateTree(GameObject& root);
  void EnableBehaviour(Behaviour& b);
  void DisableBehaviour(Behaviour& b);
  void OnComponentAttached(GameObject& o, Component& c);
  void JoinUpdateLists(Behaviour& b);
  void LeaveUpdateLists(Behaviour& b);
  static void CompactList(std::vector<Behaviour*>& list, int& holes, int Behaviour::*index);

  // frame phases
  void RunStarts();
  void RunUpdates();
  void RunRoutines();
  void RunLateUpdates();
  void RunPhase(Phase phase);
  void RunDelayedDestroys();
  void RunDeferredDestroys();
  void DestroyNow(GameObject& o, std::vector<std::unique_ptr<GameObject>>& graveyard);
  void DestroyComponentNow(Component& c);
  void TearDownBehaviour(Behaviour& b);

  // hierarchy
  std::unique_ptr<GameObject> DetachOwned(GameObject& o);
  void AttachOwned(std::unique_ptr<GameObject> o, GameObject* parent);
  GameObject& InstantiateImpl(const GameObject& original, Transform* parent, const Vec3* position,
                              const Quat* rotation, bool active);
  // `world` is the copy's world; null for detached content.
  static std::unique_ptr<GameObject> CopyTree(const GameObject& source,
                                              std::vector<std::pair<const Object*, Object*>>& map, World* world);
  static void RemapCopiedRefs(std::vector<std::pair<const Object*, Object*>>& map);
  static void SetWorld(GameObject& o, World* world);
  Component& CopiedComponent(const Component& original, GameObject& copy);
  void ResumeRoutine(std::size_t index);

  std::vector<std::unique_ptr<GameObject>> _roots;
  std::vector<Behaviour*> _updaters, _lateUpdaters;
  int _updaterHoles = 0, _lateUpdaterHoles = 0;
  std::vector<Ref<Behaviour>> _startQueue, _startBatch;
  std::vector<Ref<Object>> _destroyQueue, _destroyBatch;
  std::vector<DelayedDestroy> _delayedDestroys;
  std::vector<std::unique_ptr<GameObject>> _graveyard;
  std::vector<std::unique_ptr<Component>> _componentGraveyard;
  std::vector<RoutineEntry> _routines;
  std::uint32_t _nextRoutineId = 1;
  int _deadRoutines = 0;
  std::unordered_map<std::type_index, std::unique_ptr<WorldService>> _services;
  std::vector<WorldService*> _serviceOrder;
  std::vector<std::function<void()>> _phaseHooks[static_cast<int>(Phase::kCount)];
  std::vector<std::function<void()>> _sceneLoaded;
  int _scenesLoaded = 0;
  bool _quitting = false;
  bool _tornDown = false;
};

}  // namespace game
