#pragma once
// Component: something attached to a GameObject. Behaviour adds the events; Transform is the one
// component every object has.

#include <cstddef>
#include <new>

#include "platform/core/fields.h"
#include "platform/core/object.h"
#include "platform/core/tag_id.h"
#include "platform/scene/component_type.h"
#include "platform/scene/detail/component_memory.h"

namespace game {

class GameObject;
class Transform;
class World;

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject& gameObject() const { return *_gameObject; }
  Transform& transform() const;
  // The world the object is in, or null for a template held outside the scene.
  World* world() const;
  const ComponentType& type() const { return *_type; }
  // The type record, or null before the component is attached to an object.
  const ComponentType* typeIfAttached() const { return _type; }
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;
  bool CompareTag(TagId tag) const;

  // Lists the component's fields for instantiation, the content loader and the debug dump.
  virtual void Fields(FieldVisitor&) {}

  // Components of one class are allocated side by side (see detail/component_memory.h). The
  // virtual destructor makes `delete` pass the size of the most derived class.
  static void* operator new(std::size_t bytes) { return detail::ComponentMemory::Allocate(bytes); }
  static void operator delete(void* block, std::size_t bytes) { detail::ComponentMemory::Free(block, bytes); }
  // Over-aligned classes keep the global heap.
  static void* operator new(std::size_t bytes, std::align_val_t align) { return ::operator new(bytes, align); }
  static void operator delete(void* block, std::size_t, std::align_val_t align) { ::operator delete(block, align); }

 protected:
  Component() = default;
  // A copy belongs to no object until the copier attaches it.
  Component(const Component& other) : Object(other) {}

 private:
  friend class GameObject;
  friend class World;
  GameObject* _gameObject = nullptr;
  const ComponentType* _type = nullptr;
};

}  // namespace game
