// JSON writing and reading of the save records. The member order is the stored order: the data
// fields first, NeedSave last.

#include <fmt/format.h>

#include <climits>

#include "save/player_save.h"
#include "save/store_save.h"

namespace game {
namespace {

using Json = nlohmann::ordered_json;

// A stored string; a missing string is stored as null and reads back as empty.
bool ReadName(const Json& j, std::string& out) {
  if (j.is_null()) {
    out.clear();
    return true;
  }
  if (!j.is_string()) return false;
  out = j.get<std::string>();
  return true;
}

// A stored integer that fits an int.
bool ReadInt(const Json& j, int& out) {
  // Unsigned comes first because the parser stores non-negative integers that way, and a huge one
  // would wrap through int64: 18446744073709551615 would come out as -1 and pass the range check
  // below.
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(INT_MAX)) return false;
    out = static_cast<int>(v);
    return true;
  }
  // Floating-point numbers stop here, so 2.0 is refused even though its value is whole.
  if (!j.is_number_integer()) return false;
  const auto v = j.get<std::int64_t>();
  if (v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

Json PlayerSave::PlayerSaveData::ToJson() const {
  Json upgrades = Json::array();
  for (const SaveUpgradeData& u : SaveUpgrades)
    upgrades.push_back(Json{{"Type", static_cast<int>(u.Type)}, {"UpgradeName", u.UpgradeName}});
  // Braced name-value pairs build an object, and ordered_json keeps them in the order written
  // here.
  return Json{{"SaveUpgrades", std::move(upgrades)}, {"NeedSave", NeedSave}};
}

bool PlayerSave::PlayerSaveData::FromJson(const Json& json, std::string& error) {
  // Parsing works on copies of the current members: a failed check returns with the record
  // untouched, and a member absent from the JSON keeps its value.
  std::vector<SaveUpgradeData> upgrades = SaveUpgrades;
  bool needSave = NeedSave;
  if (auto list = json.find("SaveUpgrades"); list != json.end()) {
    if (!list->is_array()) {
      error = "\"SaveUpgrades\" is not a list";
      return false;
    }
    // A list that is present replaces the old one whole, so an empty list clears the record.
    upgrades.clear();
    for (std::size_t i = 0; i < list->size(); ++i) {
      const Json& e = (*list)[i];
      if (!e.is_object()) {
        error = fmt::format("\"SaveUpgrades\"[{}] is not an object", i);
        return false;
      }
      // Missing members keep the defaults: an entry of just {"UpgradeName": "X"} loads as Sword
      // with the name X.
      SaveUpgradeData u;
      if (auto type = e.find("Type"); type != e.end()) {
        int value = 0;
        if (!ReadInt(*type, value)) {
          error = fmt::format("\"SaveUpgrades\"[{}].\"Type\" is not an integer", i);
          return false;
        }
        u.Type = static_cast<TypesUpgrades>(value);
      }
      if (auto name = e.find("UpgradeName"); name != e.end() && !ReadName(*name, u.UpgradeName)) {
        error = fmt::format("\"SaveUpgrades\"[{}].\"UpgradeName\" is not a string", i);
        return false;
      }
      upgrades.push_back(std::move(u));
    }
  }
  // The last check that can fail; the members are assigned only after it.
  if (!ReadNeedSave(json, needSave, error)) return false;
  SaveUpgrades = std::move(upgrades);
  NeedSave = needSave;
  return true;
}

Json StoreSave::SaveUnlockedCells::ToJson() const { return Json{{"NameCells", NameCells}, {"NeedSave", NeedSave}}; }

bool StoreSave::SaveUnlockedCells::FromJson(const Json& json, std::string& error) {
  std::vector<std::string> names = NameCells;
  bool needSave = NeedSave;
  if (auto list = json.find("NameCells"); list != json.end()) {
    if (!list->is_array()) {
      error = "\"NameCells\" is not a list";
      return false;
    }
    // One slot per entry, so a null keeps its place as an empty name: ["A", null] loads as "A" and
    // "".
    names.assign(list->size(), {});
    for (std::size_t i = 0; i < list->size(); ++i)
      if (!ReadName((*list)[i], names[i])) {
        error = fmt::format("\"NameCells\"[{}] is not a string", i);
        return false;
      }
  }
  if (!ReadNeedSave(json, needSave, error)) return false;
  NameCells = std::move(names);
  NeedSave = needSave;
  return true;
}

}  // namespace game
