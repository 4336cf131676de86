#pragma once
// The stored text of a save record: JSON written by ordered_json::dump(2), and read back with a
// nesting limit and a shape check, so that no stored text can crash the game.

#include <string>
#include <string_view>

#include "platform/prefs/prefs.h"
#include "save/save_data.h"

namespace game {

// Deepest nesting of arrays and objects accepted in a stored text; the records need 3.
inline constexpr int kMaxSaveTextDepth = 16;

// The record's stored text: two-space indents, one member or element per line, no final line feed.
std::string WriteSaveText(const ISaveData& record);
// Reads `text` into `record`: it must be JSON nested at most kMaxSaveTextDepth deep, holding one
// object of the record's shape. False with the reason in `error`, the record unchanged.
bool ReadSaveText(std::string_view text, ISaveData& record, std::string& error);

}  // namespace game
