#pragma once
// Singleton<T>: a base for scene behaviours of which one is expected in the loaded scene.
// Instance(world) finds the first active object with a T, caches it, and searches again once the
// cached one is destroyed. The singleton never registers itself.

#include <string>
#include <typeinfo>

#include "platform/core/log.h"
#include "platform/core/ref.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/world.h"

namespace game {

// "Namespace.Class" of a type, without the program's own top-level namespace
// ("game::ObjectPool::Gun::HitObjectPool" -> "ObjectPool.Gun.HitObjectPool").
std::string SingletonTypeName(const std::type_info& type);

template <class T>
class Singleton : public Behaviour {
 public:
  // The cached instance of T in `world`, found on demand; null (and an error logged) when the
  // loaded scene has no active one.
  static T* Instance(World& world) {
    T* cached = _instance.get();
    if (!cached || cached->world() != &world) {
      _instance = Ref<T>(world.FindObjectOfType<T>());
      cached = _instance.get();
    }
    if (!cached) Log::Error(fmt::format("Cant'find {}!", SingletonTypeName(typeid(T))));
    return cached;
  }

 protected:
  Singleton() = default;
  Singleton(const Singleton& other) = default;

 private:
  static inline Ref<T> _instance;
};

}  // namespace game
