/*
 * Keeps the process-wide table of component types, looked up by C++ type or by name. Slot creates
 * an unnamed record on first request; Index then names it, which makes it visible to Find and All.
 */
#include "platform/scene/component_type.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/core/log.h"

namespace game {
namespace {
struct Registry {
  // Owns the records. Each has its own allocation, so the raw pointers below survive a rehash.
  std::unordered_map<std::type_index, std::unique_ptr<ComponentType>> byType;
  std::unordered_map<std::string, ComponentType*> byName;
  std::vector<const ComponentType*> all;
};
Registry& TheRegistry() {
  // Built on first use, so static initialisers in other files can register types in any order.
  static Registry r;
  return r;
}
}  // namespace

int detail::NextCastSlot() {
  static int next = 0;
  return next++;
}

std::string DemangledTypeName(const std::type_info& type) {
  int status = 0;
  // The demangler returns malloc'd memory, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  // Template names keep their namespaces, since the last "::" may sit in an argument:
  // "a::Box<b::Item>" would shrink to "Item>".
  std::string full = status == 0 && name ? name.get() : type.name();
  // Keep the class name without namespaces ("game::LineWay" -> "LineWay").
  if (full.find('<') == std::string::npos)
    if (auto colon = full.rfind("::"); colon != std::string::npos) full = full.substr(colon + 2);
  return full;
}

ComponentType& ComponentTypes::Slot(std::type_index index) {
  auto& slot = TheRegistry().byType[index];
  if (!slot) slot = std::make_unique<ComponentType>();
  return *slot;
}

void ComponentTypes::Index(ComponentType& type, std::string name) {
  Registry& r = TheRegistry();
  if (auto it = r.byName.find(name); it != r.byName.end() && it->second != &type) {
    Log::Error(fmt::format("Component type name \"{}\" registered twice", name));
    return;
  }
  // Repeating the same type and name inserts nothing, so `all` gains no duplicate.
  if (r.byName.emplace(name, &type).second) r.all.push_back(&type);
  type.name = std::move(name);
}

const ComponentType* ComponentTypes::Find(std::string_view name) {
  Registry& r = TheRegistry();
  auto it = r.byName.find(std::string(name));
  return it == r.byName.end() ? nullptr : it->second;
}

const std::vector<const ComponentType*>& ComponentTypes::All() { return TheRegistry().all; }

}  // namespace game
