/*
 * Builds upgrade definitions from JSON for the asset registry. RegisterUpgradeAssetKind hands over
 * LoadUpgrade, which picks the class by "type", lets that class's Fields name the rest, and
 * returns null once it has reported an error to the context.
 */
#include "store/upgrade.h"

#include <fmt/format.h>

#include <array>
#include <memory>

#include "platform/assets/assets.h"

namespace game {
namespace {

// The class of a definition by its "type" key.
std::unique_ptr<Upgrade> MakeUpgrade(std::string_view type) {
  if (type == "UpgradeSword") return std::make_unique<UpgradeSword>();
  if (type == "UpgradeHero") return std::make_unique<UpgradeHero>();
  if (type == "UpgradeTp") return std::make_unique<UpgradeTp>();
  return nullptr;
}

const char* KindName(TypesUpgrades type) {
  for (const auto& [value, name] : EnumNames<TypesUpgrades>::values)
    if (value == type) return name;
  return "?";
}

std::unique_ptr<Upgrade> LoadUpgrade(const Json& j, const std::string& name, const std::string& pointer,
                                     AssetLoadContext& context) {
  constexpr const char* kClasses = "a class \"UpgradeSword\", \"UpgradeHero\" or \"UpgradeTp\"";
  if (!j.is_object()) {
    context.Expected(pointer, "an upgrade definition {\"type\": ..., fields}", j);
    return nullptr;
  }
  auto typeIt = j.find("type");
  const std::string at = JsonPointerAppend(pointer, "type");
  if (typeIt == j.end() || !typeIt->is_string()) {
    // A missing key is reported as a null value, since the end iterator must not be dereferenced.
    context.Expected(at, kClasses, typeIt == j.end() ? Json() : *typeIt);
    return nullptr;
  }
  std::unique_ptr<Upgrade> upgrade = MakeUpgrade(typeIt->get_ref<const std::string&>());
  if (!upgrade) {
    context.Expected(at, kClasses, *typeIt);
    return nullptr;
  }
  upgrade->name = name;
  // The constructor set Type from the class; it is kept here because the read below may overwrite
  // it.
  const TypesUpgrades classKind = upgrade->Type;
  static constexpr std::array<std::string_view, 1> kReserved{"type"};
  FieldReadOptions options;
  options.reserved = kReserved;
  options.owner = typeIt->get_ref<const std::string&>();
  // The context may already hold earlier errors, so only a rise during this read rejects the
  // upgrade.
  const int before = context.errorCount();
  ReadFieldsOf(*upgrade, j, pointer, context, options);
  // Where an upgrade goes is decided by its Type; one that disagrees with its class would be
  // applied as the wrong kind.
  if (upgrade->Type != classKind) {
    // For example, class UpgradeHero starts as Skin; a file that gives it "Type": "Sword" ends
    // here, while one that omits "Type" passes.
    context.Error(JsonPointerAppend(pointer, "Type"),
                  fmt::format("\"Type\" is \"{}\" but {} is of kind \"{}\"", KindName(upgrade->Type), options.owner,
                              KindName(classKind)));
    return nullptr;
  }
  if (context.errorCount() != before) return nullptr;
  return upgrade;
}

}  // namespace

void RegisterUpgradeAssetKind(Assets& assets) {
  assets.RegisterKind<Upgrade>("upgrade", "upgrades", AssetFileLayout::OnePerFile, LoadUpgrade);
}

}  // namespace game
