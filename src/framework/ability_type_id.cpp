/*
 * Numbers types from 1 in order of first request; repeat requests return the stored id.
 */
#include "framework/ability_type_id.h"

#include <unordered_map>

namespace game {

int AbilityTypeIdOf(std::type_index type) {
  static std::unordered_map<std::type_index, int> ids;
  return ids.try_emplace(type, static_cast<int>(ids.size()) + 1).first->second;
}

}  // namespace game
