#pragma once
// Checks of what a component names by plain text rather than by reference — a template by name, an
// animator state — run when the component is loaded from content, once its references are read. A
// name that resolves to nothing is then a content error (and `--check-content` reports it) instead
// of a failure when the game reaches it.

#include <functional>
#include <string>
#include <string_view>

#include "platform/assets/content_errors.h"

namespace game {

class Component;

// Reports through `context`; `pointer` is the component's place in the file.
using ComponentContentCheck =
    std::function<void(const Component& component, const std::string& pointer, AssetLoadContext& context)>;

class ComponentContentChecks {
 public:
  // Adds a check for the component type registered as `typeName`; a type may have several.
  static void Register(std::string typeName, ComponentContentCheck check);
  // Runs every check registered for the component's type.
  static void Run(const Component& component, const std::string& pointer, AssetLoadContext& context);
};

}  // namespace game
