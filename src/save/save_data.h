#pragma once
// ISaveData: a save record kept by SaveManager and stored as JSON text in the preference store.
//
// A record type is a plain data class with public members and a constructor without arguments that
// leaves its lists empty and NeedSave false. It names its stored key (kFullName, "Outer+Inner" for
// a nested type) and writes and reads its members in the stored order: its data fields in
// declaration order, then NeedSave.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace game {

class ISaveData {
 public:
  virtual ~ISaveData() = default;

  // The record type's full name; the store key is "save_" followed by it.
  virtual std::string_view FullName() const = 0;
  // The members as JSON, in the stored order.
  virtual nlohmann::ordered_json ToJson() const = 0;
  // Checks that every member present in `json` (an object) has its type's shape, then sets those
  // members; members that are missing keep their values and unknown members are ignored. On a
  // wrong shape nothing is changed, and `error` says which member.
  virtual bool FromJson(const nlohmann::ordered_json& json, std::string& error) = 0;

  // True while the record holds changes that are not yet written to the store.
  bool NeedSave = false;

 protected:
  // Reads NeedSave from `json` into `out` when present; false with `error` when it is no boolean.
  static bool ReadNeedSave(const nlohmann::ordered_json& json, bool& out, std::string& error);
};

}  // namespace game
