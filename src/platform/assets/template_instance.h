#pragma once
// Template instances in content files: an object entry with a "template" key starts as a copy of
// that template and then reads the entry's own keys on top of it, so a level lists its enemies,
// coins and walls in a line each:
//
//   {"template": "EnemyThrower", "name": "Thrower1", "position": [2, 0, 6], "rotation": [0, 180, 0],
//    "overrides": {"#AbilityHealth": {"MaxHP": 3}, "Visual#MeshRenderer": {"enabled": false},
//                  "Visual": {"active": false}},
//    "children": [{"template": "Coin", "position": [0, 1, 0]}]}
//
// - "template": the template's asset name (templates/<Name>.json). The copy keeps the template's
//   name unless the entry gives one, and its tag, layer, active flag and placement unless the entry
//   gives them ("position" alone keeps the template's rotation and scale).
// - "components" and "children" of the entry are added after the template's own; children may be
//   instances too, and a template file may itself be an instance of another template (a variant).
// - "overrides": keys name a part of the copy by its path below the instance ("" or "Body/Arm");
//   "Path#Type" sets fields of that object's first component of that type (and "enabled"),
//   "Path" alone sets the object's "active", "tag", "layer", "position", "rotation", "scale".
//   "@..." references in override values name objects of the file being loaded, like every other
//   reference of that file.
// Every error names the file and the JSON pointer of the entry's key.

#include <string>
#include <string_view>

#include "platform/assets/content_errors.h"

namespace game {

class Component;
class GameObject;

// True when the object entry `node` is a template instance.
bool IsTemplateInstance(const Json& node);

// The template that the instance entry `node` (at `pointer`) names, loading it now if needed;
// null with the error reported when the name is not a string, unknown, or loops back.
const GameObject* FindInstanceTemplate(const Json& node, const std::string& pointer, AssetLoadContext& context);

// One "overrides" key split into the object path below the instance and the component type
// (empty when the key names the object itself).
struct OverrideKey {
  std::string_view path;
  std::string_view type;
};
OverrideKey SplitOverrideKey(std::string_view key);

// The object at `path` below `instance` ("" is the instance itself), or null.
GameObject* FindBelow(GameObject& instance, std::string_view path);

// The first component of the type named `type` on `object`, or null.
Component* FindComponentNamed(GameObject& object, std::string_view type);

}  // namespace game
