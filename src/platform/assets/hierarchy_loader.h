#pragma once
// Object hierarchies from content JSON — one format for scenes, templates and levels, the shape the
// debug dump writes:
//
//   {"name": "Enemy", "tag": "Enemy", "layer": "Enemy", "active": true,
//    "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//    "components": [{"type": "Character", "enabled": true, "RadiusRange": 2, "_target": "@Body#Mover"}],
//    "children": [{"name": "Body", ...}]}
//
// Every key is optional; fields left out keep the component's construction defaults. "@A/B" names
// an object of the same file by its path below the file's root ("@" is the root itself), "@A/B#Type"
// a component of it; a "@A/B" written into a component-typed field takes the object's first
// component of that type. Objects are built detached (outside any world, no events).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/content_errors.h"
#include "platform/scene/game_object.h"

namespace game {

// The deepest chain of children a file may build (its root objects are at depth 1). Destroying,
// copying and moving a hierarchy walk it recursively; the game's deepest is a skeleton of 8.
inline constexpr int kMaxObjectNesting = 48;

// True when an object at `depth` may be built; otherwise reports one error at `pointer`.
bool WithinObjectNesting(int depth, std::string_view pointer, AssetLoadContext& context);

// The most objects one file may copy from the templates it places (templates placing templates
// grow as a power); the game's levels copy a few hundred.
inline constexpr std::size_t kMaxCopiedObjects = 100000;
// True when `count` objects copied so far are within the limit; otherwise reports one error.
bool WithinObjectCount(std::size_t count, std::string_view pointer, AssetLoadContext& context);

// A template or level: the file's root object is the hierarchy's root (named `defaultName` when the
// file gives no name). Null when the file has any error (all of them reported).
std::unique_ptr<GameObject> LoadHierarchy(const Json& file, AssetLoadContext& context, const std::string& defaultName);

// A scene: the root of the file is the scene itself and holds only "name" and "children"; its
// children become the scene's root objects, in file order. Nullopt when the file has any error.
std::optional<std::vector<std::unique_ptr<GameObject>>> LoadSceneObjects(const Json& file, AssetLoadContext& context);

}  // namespace game
