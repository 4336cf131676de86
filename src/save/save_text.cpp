/*
 * Turns a save record into JSON text and back. Reading checks nesting depth first, then syntax,
 * then that the top level is an object. Text that passes all three goes to the record's own
 * FromJson, which decides on the fields.
 */
#include "save/save_text.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/json_text.h"

namespace game {

// A missing key succeeds and leaves `out` as it was, so the caller's default stands. A number such
// as 1 or a quoted "true" is refused.
bool ISaveData::ReadNeedSave(const nlohmann::ordered_json& json, bool& out, std::string& error) {
  auto it = json.find("NeedSave");
  if (it == json.end()) return true;
  if (!it->is_boolean()) {
    error = "\"NeedSave\" is not true or false";
    return false;
  }
  out = it->get<bool>();
  return true;
}

std::string WriteSaveText(const ISaveData& record) {
  // Names with broken UTF-8 are written with U+FFFD rather than failing the whole save.
  return record.ToJson().dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool ReadSaveText(std::string_view text, ISaveData& record, std::string& error) {
  if (JsonNestingDepth(text, kMaxSaveTextDepth) > kMaxSaveTextDepth) {
    error = fmt::format("nested deeper than {} levels", kMaxSaveTextDepth);
    return false;
  }
  const auto json = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    error = "not JSON";
    return false;
  }
  if (!json.is_object()) {
    error = fmt::format("a JSON {} instead of an object", json.type_name());
    return false;
  }
  return record.FromJson(json, error);
}

}  // namespace game
