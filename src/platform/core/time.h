#pragma once
// Time: the frame's clocks. Game time is scaled by timeScale; unscaled time is not.

#include <cstdint>

namespace game {

struct Time {
  float timeScale = 1.0f;          // global speed of game time; 0 pauses it
  float deltaTime = 0.0f;          // game seconds of this frame: min(real, maximumDeltaTime) × timeScale
  float unscaledDeltaTime = 0.0f;  // real seconds of this frame, capped at maximumDeltaTime
  float fixedDeltaTime = 0.02f;    // game seconds per physics step
  float maximumDeltaTime = 0.1f;   // longest frame counted, in real seconds
  double time = 0.0;               // game seconds since the world started
  double unscaledTime = 0.0;       // real seconds since the world started
  std::int64_t frameCount = 0;     // frames stepped so far, counting the current one
};

}  // namespace game
