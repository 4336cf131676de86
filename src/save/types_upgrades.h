#pragma once
// The kind of an upgrade, written as its integer in save records.

#include "platform/core/fields.h"

namespace game {

enum class TypesUpgrades { Sword = 0, Skin = 1, Tp = 2 };

template <>
struct EnumNames<TypesUpgrades> {
  static constexpr std::pair<TypesUpgrades, const char*> values[] = {
      {TypesUpgrades::Sword, "Sword"}, {TypesUpgrades::Skin, "Skin"}, {TypesUpgrades::Tp, "Tp"}};
};

}  // namespace game
