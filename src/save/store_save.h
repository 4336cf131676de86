#pragma once
// StoreSave: records which upgrades were bought in the store, by the upgrades' asset names.

#include <string>
#include <vector>

#include "platform/scene/behaviour.h"
#include "save/save_data.h"

namespace game {

class StoreSave : public Behaviour {
 public:
  // Asset names of the bought upgrades, in the order they were bought, each at most once.
  struct SaveUnlockedCells : ISaveData {
    static constexpr std::string_view kFullName = "StoreSave+SaveUnlockedCells";
    std::string_view FullName() const override { return kFullName; }
    nlohmann::ordered_json ToJson() const override;
    bool FromJson(const nlohmann::ordered_json& json, std::string& error) override;

    std::vector<std::string> NameCells;
  };

  static inline Ref<StoreSave> Instance;

  // Records the upgrade named `NameConf` as bought (once; a repeat changes nothing).
  void AddToSave(const std::string& NameConf);
  // True when the upgrade named `NameConf` (exactly, letter case included) is recorded as bought.
  bool CheckSave(const std::string& NameConf);

  void Awake() override;

  // The record last obtained from the store (kept by SaveManager; valid for the run).
  SaveUnlockedCells* _save = nullptr;
};

}  // namespace game
