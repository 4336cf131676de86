#pragma once
// ComponentType: what the host knows of a component class — its name, how to make and copy one,
// and which per-frame hooks it overrides (so that only overriders join the per-frame lists).
// The content loader creates components by name through ComponentTypes::Find.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace game {

class Component;
class Behaviour;

struct ComponentType {
  std::string name;
  std::type_index index{typeid(void)};
  std::unique_ptr<Component> (*create)() = nullptr;                // null for abstract types
  std::unique_ptr<Component> (*clone)(const Component&) = nullptr;  // null for non-copyable types
  bool hasUpdate = false;
  bool hasLateUpdate = false;
  // Answers to "is a component of this type a T", by T's cast slot (CastSlot<T>()): the offset of
  // its T part from its Component part, or kNotA, or kUnasked. Each answer is worked out once per
  // pair of types, so GetComponent<T> and friends run no dynamic_cast frame after frame.
  static constexpr std::ptrdiff_t kUnasked = PTRDIFF_MAX, kNotA = PTRDIFF_MIN;
  mutable std::vector<std::ptrdiff_t> casts;
};

namespace detail {
int NextCastSlot();
}
// A small number per class that components are asked to be (an index into ComponentType::casts).
template <class T>
int CastSlot() {
  static const int slot = detail::NextCastSlot();
  return slot;
}

std::string DemangledTypeName(const std::type_info& type);

class ComponentTypes {
 public:
  // The type record of T, made on first use (named after the class until registered).
  template <class T>
  static const ComponentType& Of();
  // Registers T under `name` so that content can create it; returns the record.
  template <class T>
  static const ComponentType& Register(std::string name);
  // The registered type of that name, or null.
  static const ComponentType* Find(std::string_view name);
  static const std::vector<const ComponentType*>& All();

 private:
  static ComponentType& Slot(std::type_index index);
  static void Index(ComponentType& type, std::string name);
};

}  // namespace game
