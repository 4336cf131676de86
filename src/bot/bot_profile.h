#pragma once
// BotProfile: how the bot's hand and eye work. The expert aims in a few frames and knows the
// teleport's range; the newcomer plays like a person meeting the game: it reacts 300 ms after
// what it sees changes, holds a press at least 0.8 s, puts the finger down up to 15 reference
// pixels off the point it means, knows the range only from the ring the floor shows while it
// aims, heads for the tutorial's mark when a level shows one, and lifts the finger only over a
// ready marker (a red line makes it pull the finger back first).

#include <optional>
#include <string>
#include <string_view>

namespace game {

struct BotProfile {
  std::string name = "expert";
  bool human = false;            // the timing and error model below applies
  float reactionSeconds = 0;     // real seconds after the view changes before the hand acts
  float minHoldSeconds = 0;      // real seconds a press is held at least
  float aimErrorReference = 0;   // largest miss of the finger, reference pixels (1080 x 1920 canvas)
  bool knowsRange = true;        // reads RadiusRange instead of the ring on the floor
  bool followsTutorial = false;  // heads for the tutorial's mark while one shows
  bool usesFinger = false;       // presses with a finger (touch) rather than the mouse
  unsigned seed = 1;             // of the aim error

  static BotProfile Expert();
  static BotProfile Newcomer();
  // The profile of that name ("expert", "newcomer"), or none.
  static std::optional<BotProfile> Named(std::string_view name);
};

}  // namespace game
