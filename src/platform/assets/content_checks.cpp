/*
 * Keeps the content checks that other code registers, and runs them in the order they were added.
 * Component checks are filed under a type name and looked up by the name of the component's own
 * type; folder checks form one plain list. Both lists live for the whole program.
 */
#include "platform/assets/content_checks.h"

#include <unordered_map>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/component_type.h"

namespace game {
namespace {

// Built on first use, so a registration made while another file's statics are still being set up
// finds the map ready.
std::unordered_map<std::string, std::vector<ComponentContentCheck>>& Checks() {
  static std::unordered_map<std::string, std::vector<ComponentContentCheck>> checks;
  return checks;
}

std::vector<FolderContentCheck>& FolderChecks() {
  static std::vector<FolderContentCheck> checks;
  return checks;
}

}  // namespace

void FolderContentChecks::Register(FolderContentCheck check) { FolderChecks().push_back(std::move(check)); }

void FolderContentChecks::Run(const std::filesystem::path& dir, Assets& assets) {
  for (const FolderContentCheck& check : FolderChecks()) check(dir, assets);
}

void ComponentContentChecks::Register(std::string typeName, ComponentContentCheck check) {
  Checks()[std::move(typeName)].push_back(std::move(check));
}

// A check must not register another for the same type here: the vector being walked could move.
void ComponentContentChecks::Run(const Component& component, const std::string& pointer, AssetLoadContext& context) {
  auto it = Checks().find(component.type().name);
  if (it == Checks().end()) return;
  for (const ComponentContentCheck& check : it->second) check(component, pointer, context);
}

}  // namespace game
