#include "framework/game_settings.h"

#include <optional>

#include "platform/input/haptics.h"
#include "platform/prefs/prefs.h"

namespace game {
namespace {

std::optional<bool>& VibratesOverride() {
  static std::optional<bool> value;
  return value;
}

// Anything but 0 reads as on: a value the player never set, or one damaged in the store, keeps the
// game audible rather than silencing it.
bool ReadSwitch(std::string_view key) { return Prefs::GetInt(key, 1) != 0; }

}  // namespace

bool GameSettings::SoundOn() { return ReadSwitch(kSoundKey); }

void GameSettings::SetSoundOn(bool on) { Prefs::SetInt(kSoundKey, on ? 1 : 0); }

bool GameSettings::VibrationOn() { return ReadSwitch(kVibrationKey); }
void GameSettings::SetVibrationOn(bool on) { Prefs::SetInt(kVibrationKey, on ? 1 : 0); }

bool GameSettings::AimAboveFingerOn() { return ReadSwitch(kAimAboveFingerKey); }
void GameSettings::SetAimAboveFingerOn(bool on) { Prefs::SetInt(kAimAboveFingerKey, on ? 1 : 0); }

bool GameSettings::DeviceVibrates() {
  if (VibratesOverride()) return *VibratesOverride();
  return Haptics::Available();
}

void GameSettings::Buzz(int milliseconds) {
  if (DeviceVibrates() && VibrationOn()) Haptics::Vibrate(milliseconds);
}

void GameSettings::SetDeviceVibratesForTest(bool vibrates) { VibratesOverride() = vibrates; }

}  // namespace game
