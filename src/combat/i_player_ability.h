#pragma once
// IPlayerAbility: an ability that only the player's character carries (the teleport is one).
// Combat tells the player from an enemy by it: the player's hits are felt, its death loses the
// level, and obstacles hurt no one else.

namespace game {

class IPlayerAbility {
 public:
  virtual ~IPlayerAbility() = default;

 protected:
  IPlayerAbility() = default;
  IPlayerAbility(const IPlayerAbility&) = default;
  IPlayerAbility& operator=(const IPlayerAbility&) = default;
};

}  // namespace game
