#pragma once
// IEquippedUpgrades: the player's equipment as the player save reads and restores it. The
// character's upgrade ability implements it.

#include <functional>
#include <string_view>

#include "platform/core/asset_ref.h"
#include "save/types_upgrades.h"

namespace game {

class IEquippedUpgrades {
 public:
  virtual ~IEquippedUpgrades() = default;
  // Calls `entry` for every equipped entry in list order, with its kind and its upgrade (which an
  // entry may lack).
  virtual void ForEachEquipped(const std::function<void(TypesUpgrades, const AssetRefBase&)>& entry) const = 0;
  // Equips the upgrade definition named `upgradeName` without recording the equipped set again;
  // false, with nothing changed, when no loaded definition has that name.
  virtual bool EquipSaved(std::string_view upgradeName) = 0;

 protected:
  IEquippedUpgrades() = default;
  IEquippedUpgrades(const IEquippedUpgrades&) = default;
  IEquippedUpgrades& operator=(const IEquippedUpgrades&) = default;
};

}  // namespace game
