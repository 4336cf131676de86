#pragma once
// SoundSetting: the pause panel's sound switch, kept in the preference store under "SettingSound"
// (1 on, 0 off; on until the player turns it off). The world's audio follows the stored value: it
// is read when the game starts, and again after every frame's updates, so a tap on the switch is
// heard (or not) in that same frame, and the choice survives a restart with the store.

#include <string_view>

namespace game {

class World;

class SoundSetting {
 public:
  static constexpr std::string_view kKey = "SettingSound";

  // Whether sound is on in the store now.
  static bool On();
  // Mutes `world`'s audio while the stored setting is off, from now on. Calling it again for the
  // same world does nothing.
  static void Follow(World& world);
};

}  // namespace game
