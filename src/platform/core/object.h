#pragma once
// Object: the base of everything that lives in a scene or in the asset registry.
// Every object owns one slot of a process-wide table; a Ref<T> remembers the slot and its
// generation, so a destroyed object reads as none at once and a stale handle never touches
// freed memory.

#include <cstdint>
#include <string>
#include <vector>

namespace game {

// Process-unique identity of an object; never reused while the process runs.
using InstanceId = std::int32_t;

class Object;

namespace detail {
// One entry of the liveness table. `object` is null while the slot is free.
struct ObjectSlot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};

// The liveness table; main thread only.
class ObjectTable {
 public:
  static std::uint32_t Acquire(Object* object);
  // Bumps the slot's generation so every handle to it reads as none from now on.
  static void Release(std::uint32_t slot);
  static const ObjectSlot& At(std::uint32_t slot) { return _slots[slot]; }
  static std::size_t LiveCount() { return _slots.size() - _free.size() - 1; }

 private:
  static inline std::vector<ObjectSlot> _slots{ObjectSlot{}};  // slot 0 means "no object"
  static inline std::vector<std::uint32_t> _free;
};
}  // namespace detail

class Object {
 public:
  explicit Object(std::string name = {});
  // A copy is a new object: new identity and slot, same name.
  Object(const Object& other);
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  InstanceId GetInstanceID() const { return _id; }
  const std::string& name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }

  // True once the object has been destroyed (its handles read as none).
  bool destroyed() const { return _slot == 0; }

  std::uint32_t slot() const { return _slot; }
  std::uint32_t generation() const { return _generation; }

 protected:
  // Marks the object dead: every Ref to it reads as none from this moment on.
  void Invalidate();

 private:
  std::string _name;
  InstanceId _id;
  std::uint32_t _slot;
  std::uint32_t _generation;
};

}  // namespace game
