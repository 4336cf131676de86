#pragma once
// LifecycleManager: the world's record of which lifecycle objects are initialized, by type.
// Lifecycle objects (LifecycleBehaviour and the game's abilities) report themselves initialized,
// disposed and destroyed. For every type asked about, the manager keeps the set of initialized
// objects that are of that type (class or interface), and tells the perceivers registered for the
// type. An object whose class implements LifecyclePerceiver<X> is registered as a perceiver of X
// when it is initialized (and at once told of every X initialized so far), and unregistered when
// it is disposed (and at once told that each of them is gone).

#include <cstddef>
#include <deque>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/ref.h"
#include "platform/scene/world.h"

namespace game {

// An object whose lifecycle is reported to the manager.
class ILifecycleObject {
 public:
  virtual ~ILifecycleObject() = default;
  // True between initialization and disposal.
  virtual bool IsLifetimeInitialized() const = 0;
};

// A type the manager keeps a set for: its identity and the cast from an object to it.
struct LifecycleTypeKey {
  std::type_index type;
  void* (*cast)(Object*);  // the object as a T (the T subobject), or null when it is no T
};

template <class T>
const LifecycleTypeKey& LifecycleKeyOf() {
  static const LifecycleTypeKey key{typeid(T), [](Object* o) -> void* { return dynamic_cast<T*>(o); }};
  return key;
}

// The type-erased side of LifecyclePerceiver<T>; implement LifecyclePerceiver<T> instead.
// A class implements at most one LifecyclePerceiver<X>.
class LifecyclePerceiverBase {
 public:
  virtual ~LifecyclePerceiverBase() = default;
  virtual const LifecycleTypeKey& PerceivedType() const = 0;
  virtual void PerceiveInitializedObject(void* typed) = 0;
  virtual void PerceiveDisposedObject(void* typed) = 0;
};

// Told when an object of type T is initialized or disposed.
template <class T>
class LifecyclePerceiver : public LifecyclePerceiverBase {
 public:
  virtual void PerceiveInitialized(T& object) = 0;
  virtual void PerceiveDisposed(T& object) = 0;

  const LifecycleTypeKey& PerceivedType() const final { return LifecycleKeyOf<T>(); }
  void PerceiveInitializedObject(void* typed) final { PerceiveInitialized(*static_cast<T*>(typed)); }
  void PerceiveDisposedObject(void* typed) final { PerceiveDisposed(*static_cast<T*>(typed)); }
};

class LifecycleManager : public WorldService {
 public:
  // Starts running at once: the world's service is made when the application loads.
  explicit LifecycleManager(World& world);

  // Whether reports are taken; reports made while not running are ignored.
  bool running() const { return _running; }
  void SetRunning(bool running) { _running = running; }

  void ReportInitialized(Object& object);
  void ReportDisposed(Object& object);
  // Forgets the object without telling any perceiver.
  void ReportDestroyed(Object& object);

  // Appends every initialized object that is a T, in the order they were initialized (a removal
  // moves the newest into the hole).
  template <class T>
  void GetInitialized(std::vector<T*>& out) {
    TypeSet& set = SetFor(LifecycleKeyOf<T>());
    for (const Member& m : set.members)
      if (m.object) out.push_back(static_cast<T*>(m.typed));
  }
  // Whether `object` is currently initialized (as far as the manager was told).
  bool IsInitialized(const Object& object) const { return _all.index.contains(object.GetInstanceID()); }
  // Number of registered perceivers of T.
  template <class T>
  std::size_t PerceiverCount() {
    return SetFor(LifecycleKeyOf<T>()).perceivers.size();
  }

 private:
  struct Member {
    InstanceId id;
    Ref<Object> object;
    void* typed;
  };
  struct Perceiver {
    Ref<Object> object;
    LifecyclePerceiverBase* perceiver;
  };
  struct MemberList {
    std::vector<Member> members;
    std::unordered_map<InstanceId, std::size_t> index;
    bool Add(Object& o, void* typed);
    bool Remove(InstanceId id);
  };
  struct TypeSet : MemberList {
    const LifecycleTypeKey* key = nullptr;
    std::vector<Perceiver> perceivers;
  };
  // What is known of one concrete class: the sets it belongs to, with the offset from the object
  // to the typed subobject (constant for a most-derived class), and whether it is a perceiver.
  struct ClassInfo {
    std::vector<std::pair<std::size_t, std::ptrdiff_t>> sets;
    bool perceiver = false;
  };

  TypeSet& SetFor(const LifecycleTypeKey& key);
  const ClassInfo& InfoFor(Object& object);
  void RegisterPerceiver(Object& object);
  void UnregisterPerceiver(Object& object);
  // Scratch lists for snapshots, one per nesting level of reports.
  template <class T>
  std::vector<T>& Scratch(std::deque<std::vector<T>>& pool);

  std::vector<TypeSet> _sets;
  std::unordered_map<std::type_index, std::size_t> _setIndex;
  std::unordered_map<std::type_index, ClassInfo> _classes;
  MemberList _all;
  // Deques: a nested report may add a level without moving the lists of the outer ones.
  std::deque<std::vector<Perceiver>> _perceiverScratch;
  std::deque<std::vector<Member>> _memberScratch;
  int _depth = 0;
  bool _running = true;
};

}  // namespace game
