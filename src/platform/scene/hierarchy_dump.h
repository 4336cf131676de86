#pragma once
// The debug dump of an object hierarchy as JSON, through field reflection: name, tag, layer,
// active, placement, components with their fields, children. Refs inside the hierarchy are written
// as "@path/inside" (a component as "@path#Type"); refs outside as "outside:<name>"; assets as
// "<kind>:<name>". The content loader reads the same shape.

#include <nlohmann/json.hpp>

#include "platform/scene/game_object.h"

namespace game {

// Names an asset, or a template object held outside the scene, as content refers to it
// ("mesh:Box", "template:Enemy"); empty when unknown. The asset registry installs it.
using DumpAssetNamer = std::string (*)(const void* assetOrObject);
void SetDumpAssetNamer(DumpAssetNamer namer);

nlohmann::ordered_json DumpHierarchy(const GameObject& root);
// Fields of one component as a JSON object, refs resolved against `root`.
nlohmann::ordered_json DumpFields(Component& component, const GameObject& root);
// "@A/B" for an object below `root` ("@" for root itself), "@A/B#Type" for a component; empty when outside.
std::string RefPath(const Object& target, const GameObject& root);

}  // namespace game
