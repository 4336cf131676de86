#pragma once
// Ref<T>: the non-owning handle by which one scene object refers to another.
// operator bool is the liveness test; dereferencing a dead handle asserts in debug builds and
// yields null through get().

#include <cassert>
#include <concepts>
#include <cstdint>
#include <functional>

#include "platform/core/object.h"

namespace game {

// The type-erased part of every Ref, used by field reflection (remapping, dumps, loading).
class RefBase {
 public:
  // The object referred to, or null when unset or destroyed.
  Object* object() const {
    if (_slot == 0) return nullptr;
    const detail::ObjectSlot& s = detail::ObjectTable::At(_slot);
    return s.generation == _generation ? s.object : nullptr;
  }
  bool alive() const { return object() != nullptr; }
  // True when the handle was set at some point, even if its object is gone now.
  bool assigned() const { return _slot != 0; }

  friend bool operator==(const RefBase& a, const RefBase& b) {
    return a._slot == b._slot && a._generation == b._generation;
  }
  // The handle's identity (slot and generation), what == compares: it stays the same after the
  // object is destroyed, so a handle kept in a hashed set is still found there.
  std::uint64_t identity() const { return (static_cast<std::uint64_t>(_slot) << 32) | _generation; }

 protected:
  RefBase() = default;
  RefBase(std::uint32_t slot, std::uint32_t generation) : _slot(slot), _generation(generation) {}
  std::uint32_t _slot = 0;
  std::uint32_t _generation = 0;
};

template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // From any live object that is a T (T may be an interface the object implements).
  template <class U>
    requires std::derived_from<U, Object> && std::convertible_to<U*, T*>
  Ref(U* p) {
    if (p && !p->destroyed()) {
      _slot = p->slot();
      _generation = p->generation();
      _ptr = p;
    }
  }
  template <class U>
    requires std::derived_from<U, Object> && std::convertible_to<U*, T*>
  Ref(U& p) : Ref(&p) {}
  template <class U>
    requires std::convertible_to<U*, T*>
  Ref(const Ref<U>& other) : RefBase(other), _ptr(other.raw()) {}

  // The object, or null when unset or destroyed. Never touches freed memory.
  T* get() const {
    if (_slot == 0) return nullptr;
    const detail::ObjectSlot& s = detail::ObjectTable::At(_slot);
    return s.generation == _generation ? _ptr : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    assert(p && "dereferenced a dead Ref");
    return p;
  }
  T& operator*() const { return *operator->(); }

  // Re-points this handle at `object` if it is a T; clears it otherwise. Used by reflection.
  bool AssignObject(Object* object) {
    T* p = dynamic_cast<T*>(object);
    *this = p ? Ref(FromObject(object, p)) : Ref();
    return p != nullptr || object == nullptr;
  }

  // The pointer last stored, dead or alive; for conversions only.
  T* raw() const { return _ptr; }

  friend bool operator==(const Ref& a, const Ref& b) { return static_cast<const RefBase&>(a) == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  static Ref FromObject(Object* object, T* p) {
    Ref r;
    r._slot = object->slot();
    r._generation = object->generation();
    r._ptr = p;
    return r;
  }
  T* _ptr = nullptr;
};

// True when `p` is set and its object has not been destroyed.
template <class T>
bool Alive(const Ref<T>& r) {
  return static_cast<bool>(r);
}

}  // namespace game

// Agrees with ==: hashes the slot and generation, never the object's address, which a handle loses
// when its object is destroyed.
template <class T>
struct std::hash<game::Ref<T>> {
  std::size_t operator()(const game::Ref<T>& r) const noexcept { return std::hash<std::uint64_t>{}(r.identity()); }
};
