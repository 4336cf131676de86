#pragma once
// PlayerSave: records which upgrade of each kind the player has equipped, by the upgrades' asset
// names, and re-equips them when the game starts. On the first run it records the player's
// authored starting equipment.

#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/core/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "save/save_data.h"
#include "save/types_upgrades.h"

namespace game {

class Character;
class Upgrade;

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

  static inline Ref<PlayerSave> Instance;

  Ref<Character> Player;

  // Rebuilds the record from the player's equipped list and flags it for writing.
  void Save();
  // Equips every upgrade named in the record on the player, without rewriting the record. A name
  // that matches no loaded definition is skipped with an error naming it.
  void Load();
  // The first loaded upgrade definition whose asset name is exactly `name`, or none. A template
  // only so that it is compiled where the definition type is known (the store, its tests): the
  // save module includes no header of the store's.
  template <class U = Upgrade>
  static AssetRef<U> GetConfUpgrade(std::string_view name) {
    // By asset name through the registry: a definition that nothing has referenced yet loads now.
    if (U* found = Assets::Get().Find<U>("upgrade", name)) return AssetRef<U>(found, std::string(name));
    return {};
  }

  void Awake() override;
  void Start() override;
  void Fields(FieldVisitor& v) override;

  // The record last obtained from the store (kept by SaveManager; valid for the run).
  PlayerSaveData* _save = nullptr;
};

}  // namespace game
