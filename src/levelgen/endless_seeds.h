#pragma once
// The endless run's levels: depth n (from 1) plays a generated level at difficulty
// min(kFirstEndlessDifficulty + n - 1, 30), whose seed is the first of EndlessSeed(n, 0),
// EndlessSeed(n, 1), ... that the bot wins. Every player meets the same levels in the same order,
// which is what lets a build ship the seeds it proved (BuiltInProvenSeed) to a platform that cannot
// prove a level while the game runs.

#include <cstdint>
#include <functional>

namespace game {

struct GeneratedLevel;

// Tries of one depth before the search gives up (the depth then repeats the last proven level).
inline constexpr int kMaxEndlessTries = 24;

// The run opens once a player has won 30 levels: its first depth fights like a level of the
// teens (four enemies, a thrower, a blade or spikes), not like the first level's two brutes, and
// it rises one a depth to the top.
inline constexpr int kFirstEndlessDifficulty = 10;

int EndlessDifficulty(int depth);
// The first depth at the top difficulty.
int FirstTopDifficultyDepth();
// "12003": depth 12, try 3.
std::uint64_t EndlessSeed(int depth, int attempt);

struct EndlessSearch {
  bool proven = false;
  std::uint64_t seed = 0;
  int tries = 0;  // levels played, the proven one included
};

// Generates the tries of `depth` in turn, from `firstTry`, until `proves` accepts one.
EndlessSearch FindProvenSeed(int depth, const std::function<bool(const GeneratedLevel&)>& proves, int firstTry = 0);

// A level of the endless run: what the generator is given.
struct EndlessLevel {
  std::uint64_t seed = 0;
  int difficulty = 1;
};

// The level this build proved for `depth` (tools/levelgen --endless-seeds); past the table, its
// depths at the top difficulty come round again in turn.
EndlessLevel BuiltInEndlessLevel(int depth);
// How many depths the table holds.
int BuiltInProvenDepths();

}  // namespace game
