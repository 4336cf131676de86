#pragma once
// Haptics: short vibrations of the device, where it has a motor the program may drive (a phone's
// browser, through navigator.vibrate). Elsewhere Available() is false and Vibrate does nothing.
// Tests install a recorder, which also makes the device report that it can vibrate.

#include <functional>

namespace game {

class Haptics {
 public:
  static bool Available();
  // Vibrates for `milliseconds` (clamped to 1…1000), replacing a vibration still running.
  static void Vibrate(int milliseconds);
  // Every Vibrate call goes to `recorder` instead of the device until it is reset with nullptr.
  static void SetRecorderForTest(std::function<void(int)> recorder);
};

}  // namespace game
