#pragma once
// GameSettings: the player's settings, kept in the preference store beside the progress: sound
// on or off ("SettingSound") and vibration on or off ("SettingVibration"), 1 or 0, both on until
// the player turns them off. Reads go to the store every time, so a restart finds them as left.

#include <string_view>

namespace game {

class GameSettings {
 public:
  static constexpr std::string_view kSoundKey = "SettingSound";
  static constexpr std::string_view kVibrationKey = "SettingVibration";

  static bool SoundOn();
  static void SetSoundOn(bool on);
  static bool VibrationOn();
  static void SetVibrationOn(bool on);

  // Whether this device can vibrate: phones' browsers mostly can, desktops cannot (the setting is
  // then not shown).
  static bool DeviceVibrates();
  // A short vibration for a game event, when the device can and the player has not turned it off.
  static void Buzz(int milliseconds);
  // For tests and tools: pretend the device can (or cannot) vibrate.
  static void SetDeviceVibratesForTest(bool vibrates);
};

}  // namespace game
