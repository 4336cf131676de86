/*
 * Gives every object a fresh id and a slot in a shared table. Releasing a slot raises its
 * generation, so a slot and generation remembered together no longer match once the slot is
 * reused.
 */
#include "platform/core/object.h"

namespace game {
namespace {
InstanceId g_nextId = 1;
}

namespace detail {
std::uint32_t ObjectTable::Acquire(Object* object) {
  std::uint32_t slot;
  if (!_free.empty()) {
    slot = _free.back();
    _free.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(_slots.size());
    _slots.push_back({});
  }
  _slots[slot].object = object;
  return slot;
}

void ObjectTable::Release(std::uint32_t slot) {
  ObjectSlot& s = _slots[slot];
  s.object = nullptr;
  ++s.generation;
  _free.push_back(slot);
}
}  // namespace detail

Object::Object(std::string name)
    : _name(std::move(name)), _id(g_nextId++), _slot(detail::ObjectTable::Acquire(this)) {
  _generation = detail::ObjectTable::At(_slot).generation;
}

// A copy takes only the name; its id and slot are new.
Object::Object(const Object& other) : Object(other._name) {}

Object::~Object() { Invalidate(); }

void Object::Invalidate() {
  // Slot 0 marks an object already released, so Invalidate followed by the destructor frees the
  // slot once.
  if (_slot == 0) return;
  detail::ObjectTable::Release(_slot);
  _slot = 0;
}

}  // namespace game
