#pragma once
// PlayerSave: the record of the upgrades the player has equipped. The behaviour that records and
// re-equips them comes with the store; its record types are here.

#include <string>
#include <vector>

#include "platform/scene/behaviour.h"
#include "save/save_data.h"
#include "save/types_upgrades.h"

namespace game {

class PlayerSave : public Behaviour {
 public:
  // One equipped upgrade.
  struct SaveUpgradeData {
    TypesUpgrades Type = TypesUpgrades::Sword;
    std::string UpgradeName;  // the asset name of the upgrade definition
  };

  // The equipped upgrades, in the order of the player's upgrade list.
  struct PlayerSaveData : ISaveData {
    static constexpr std::string_view kFullName = "PlayerSave+PlayerSaveData";
    std::string_view FullName() const override { return kFullName; }
    nlohmann::ordered_json ToJson() const override;
    bool FromJson(const nlohmann::ordered_json& json, std::string& error) override;

    std::vector<SaveUpgradeData> SaveUpgrades;
  };
};

}  // namespace game
