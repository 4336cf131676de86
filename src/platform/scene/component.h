#pragma once
// Component: something attached to a GameObject. Behaviour adds the events; Transform is the one
// component every object has.

#include "platform/core/fields.h"
#include "platform/core/object.h"
#include "platform/core/tag_id.h"
#include "platform/scene/component_type.h"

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
