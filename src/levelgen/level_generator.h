#pragma once
// The level generator: from a seed and a difficulty it lays out a level from the shared templates
// (floor pieces, walls, spikes, blades, coins, brutes, throwers, the exit). A level is a start hall,
// a few pieces and an end hall along +z: halls with pillars, zigzag walls, spike strips or a blade;
// turns that shift the path sideways (the camera follows across); side rooms off a hall, joined or
// across water, holding coins or a thrower; islands joined by hops; two routes split by a wall, one
// with coins and one without; narrow bridges with a blade. The enemies stand in the first 20 units,
// where the camera opens on all of them; coins lie off the direct line. A layout that breaks a rule
// every level keeps (CheckLayout), or has room near the start for fewer enemies than the difficulty
// asks, is laid out again from the next stream of the same seed, so the same seed and difficulty
// always give the same level, byte for byte, on every machine.

#include <cstdint>

#include "levelgen/generated_level.h"

namespace game {

struct LevelRecipe {
  int enemies = 2, throwers = 0, coins = 4;
  int middlePieces = 2;                   // pieces between the start hall and the end hall
  int spikes = 0, blades = 0, walls = 0;  // how many hazard and wall features the level may use
  int bladeSpeed = 25;                    // tenths of a unit a second
};

class LevelGenerator {
 public:
  static constexpr int kMinDifficulty = 1, kMaxDifficulty = 30;

  // What a difficulty asks for; out-of-range difficulties are clamped.
  static LevelRecipe RecipeFor(int difficulty);
  // The level of `seed` at `difficulty` (clamped to 1 … 30); it always keeps CheckLayout's rules.
  static GeneratedLevel Generate(std::uint64_t seed, int difficulty);
};

}  // namespace game
