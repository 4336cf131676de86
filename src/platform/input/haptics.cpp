#include "platform/input/haptics.h"

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace game {
namespace {

std::function<void(int)>& Recorder() {
  static std::function<void(int)> recorder;
  return recorder;
}

}  // namespace

bool Haptics::Available() {
  if (Recorder()) return true;
#ifdef __EMSCRIPTEN__
  // Android's browsers have it, iOS's do not; desktop browsers have the call but no motor, so a
  // finger as the main pointer is asked for too (elsewhere the setting is not offered).
  static const bool available =
      EM_ASM_INT({
        return typeof navigator.vibrate == 'function' && window.matchMedia('(pointer: coarse)').matches ? 1 : 0;
      }) != 0;
  return available;
#else
  return false;
#endif
}

void Haptics::Vibrate(int milliseconds) {
  milliseconds = std::clamp(milliseconds, 1, 1000);
  if (Recorder()) {
    Recorder()(milliseconds);
    return;
  }
#ifdef __EMSCRIPTEN__
  // A browser refuses before the player's first tap on the page; that refusal is harmless.
  EM_ASM(
      {
        try {
          navigator.vibrate($0);
        } catch (e) {
        }
      },
      milliseconds);
#endif
}

void Haptics::SetRecorderForTest(std::function<void(int)> recorder) { Recorder() = std::move(recorder); }

}  // namespace game
