#pragma once
// Template definitions of ComponentTypes (kept apart so component_type.h stays light).

#include <type_traits>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_type.h"

namespace game {

template <class T>
const ComponentType& ComponentTypes::Of() {
  static ComponentType& type = []() -> ComponentType& {
    ComponentType& t = Slot(std::type_index(typeid(T)));
    if (t.name.empty()) {
      t.name = DemangledTypeName(typeid(T));
      t.index = std::type_index(typeid(T));
      if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        t.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
      if constexpr (!std::is_abstract_v<T> && std::is_copy_constructible_v<T>)
        t.clone = [](const Component& c) -> std::unique_ptr<Component> {
          return std::make_unique<T>(static_cast<const T&>(c));
        };
      if constexpr (std::is_base_of_v<Behaviour, T>) {
        // A class that does not override a hook names it as Behaviour's own member.
        t.hasUpdate = !std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>;
        t.hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>;
      }
    }
    return t;
  }();
  return type;
}

// `c` as a T (a component class or an interface it implements), or null; the answer for its type
// is remembered in its ComponentType (see ComponentType::casts).
template <class T>
T* ComponentAs(Component* c) {
  if (!c) return nullptr;
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else {
    const ComponentType* type = c->typeIfAttached();
    if (!type) return dynamic_cast<T*>(c);
    const auto slot = static_cast<std::size_t>(CastSlot<T>());
    if (slot >= type->casts.size()) type->casts.resize(slot + 1, ComponentType::kUnasked);
    std::ptrdiff_t& offset = type->casts[slot];
    if (offset == ComponentType::kUnasked) {
      T* t = dynamic_cast<T*>(c);
      offset = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : ComponentType::kNotA;
      return t;
    }
    return offset == ComponentType::kNotA ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
  }
}

template <class T>
const ComponentType& ComponentTypes::Register(std::string name) {
  ComponentType& t = const_cast<ComponentType&>(Of<T>());
  Index(t, std::move(name));
  return t;
}

}  // namespace game
