#pragma once
// GameSettings: the player's settings, kept in the preference store beside the progress: sound
// on or off ("SettingSound"), vibration on or off ("SettingVibration") and whether a finger aims
// above its tip ("SettingAimAboveFinger"), 1 or 0, all on until the player turns them off. Reads
// go to the store every time, so a restart finds them as left.

#include <string_view>

namespace game {

class GameSettings {
 public:
  static constexpr std::string_view kSoundKey = "SettingSound";
  static constexpr std::string_view kVibrationKey = "SettingVibration";
  static constexpr std::string_view kAimAboveFingerKey = "SettingAimAboveFinger";

  static bool SoundOn();
  static void SetSoundOn(bool on);
  static bool VibrationOn();
  static void SetVibrationOn(bool on);
  // With a finger the aim point sits a little above the fingertip, so the finger never hides the
  // marker; the mouse always aims where it points.
  static bool AimAboveFingerOn();
  static void SetAimAboveFingerOn(bool on);

  // Whether this device can vibrate: phones' browsers mostly can, desktops cannot (the setting is
  // then not shown).
  static bool DeviceVibrates();
  // A short vibration for a game event, when the device can and the player has not turned it off.
  static void Buzz(int milliseconds);
  // For tests and tools: pretend the device can (or cannot) vibrate.
  static void SetDeviceVibratesForTest(bool vibrates);
};

}  // namespace game
