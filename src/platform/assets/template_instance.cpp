/*
 * Helps build template instances: it recognises an instance entry, finds the template it names,
 * and finds the object or component an override key points at. A key is first cut by
 * SplitOverrideKey; its path then suits FindBelow and its type FindComponentNamed.
 */
#include "platform/assets/template_instance.h"

#include "platform/assets/assets.h"
#include "platform/scene/game_object.h"

namespace game {

// Tests only that the key is there, so a wrong value still reaches FindInstanceTemplate and is
// reported.
bool IsTemplateInstance(const Json& node) { return node.is_object() && node.contains("template"); }

const GameObject* FindInstanceTemplate(const Json& node, const std::string& pointer, AssetLoadContext& context) {
  const Json& name = node.at("template");
  const std::string at = JsonPointerAppend(pointer, "template");
  if (!name.is_string() || name.get_ref<const std::string&>().empty()) {
    context.Expected(at, "a template name", name);
    return nullptr;
  }
  AssetLookup found = context.assets().Lookup("template", name.get<std::string>());
  if (!found.asset) {
    if (found.reported)
      context.FailAfterReportedCause();  // a chain too long, reported once where it was cut
    else
      context.Error(at, found.problem);
    return nullptr;
  }
  return static_cast<const GameObject*>(found.asset);
}

// "Visual#MeshRenderer" gives "Visual" and "MeshRenderer", and "#AbilityHealth" an empty path.
// Both parts are views into `key`, which must outlive them.
OverrideKey SplitOverrideKey(std::string_view key) {
  const auto hash = key.rfind('#');
  if (hash == std::string_view::npos) return {key, {}};
  return {key.substr(0, hash), key.substr(hash + 1)};
}

GameObject* FindBelow(GameObject& instance, std::string_view path) {
  GameObject* at = &instance;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    Transform* next = at->transform().Find(segment);
    if (!next) return nullptr;
    at = &next->gameObject();
    // "Body/Arm" leaves "Arm" for the next round; without a slash the path becomes empty and the
    // loop ends.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return at;
}

Component* FindComponentNamed(GameObject& object, std::string_view type) {
  for (std::size_t i = 0; i < object.componentCount(); ++i)
    if (object.componentAt(i).type().name == type) return &object.componentAt(i);
  return nullptr;
}

}  // namespace game
