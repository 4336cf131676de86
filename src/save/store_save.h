#pragma once
// StoreSave: the record of the upgrades bought in the store. The behaviour that adds and checks
// names comes with the store; its record type is here.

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
};

}  // namespace game
