#pragma once
// Checks of what a component names by plain text rather than by reference — a template by name, an
// animator state — run when the component is loaded from content, once its references are read. A
// name that resolves to nothing is then a content error (and `--check-content` reports it) instead
// of a failure when the game reaches it.

#include <filesystem>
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

class Assets;

// A check of a whole content folder (a file the game reads by a fixed name, such as the UI's
// font), run by `--check-content` after every asset and scene; registered by the module that
// reads the file, so that the content check needs no include of it.
using FolderContentCheck = std::function<void(const std::filesystem::path& dir, Assets& assets)>;

class FolderContentChecks {
 public:
  static void Register(FolderContentCheck check);
  static void Run(const std::filesystem::path& dir, Assets& assets);
};

}  // namespace game
