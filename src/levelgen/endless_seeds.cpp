/*
 * Maps each endless depth to a difficulty and a seed. FindProvenSeed tries a depth's seeds in
 * order against a caller's test, while BuiltInEndlessLevel reads a table whose row i must hold
 * depth i + 1, and which must not be empty.
 */
#include "levelgen/endless_seeds.h"

#include <algorithm>
#include <iterator>

#include "levelgen/level_generator.h"

namespace game {
namespace {

struct ProvenSeed {
  int depth;
  std::uint64_t seed;
};

// Written by `tools/levelgen --endless-seeds 1-N` (the bot's proof of each depth in turn).
constexpr ProvenSeed kProvenSeeds[] = {
#include "levelgen/endless_seeds_table.inc"
};

}  // namespace

int EndlessDifficulty(int depth) {
  return std::clamp(kFirstEndlessDifficulty + std::max(depth, 1) - 1, LevelGenerator::kMinDifficulty,
                    LevelGenerator::kMaxDifficulty);
}

int FirstTopDifficultyDepth() { return LevelGenerator::kMaxDifficulty - kFirstEndlessDifficulty + 1; }

std::uint64_t EndlessSeed(int depth, int attempt) {
  // Widened before multiplying so deep runs do not overflow int; depths cannot share seeds while
  // attempts stay below 1000.
  return static_cast<std::uint64_t>(std::max(depth, 1)) * 1000 + static_cast<std::uint64_t>(std::max(attempt, 0));
}

EndlessSearch FindProvenSeed(int depth, const std::function<bool(const GeneratedLevel&)>& proves, int firstTry) {
  EndlessSearch search;
  for (int attempt = firstTry; attempt < kMaxEndlessTries; ++attempt) {
    const std::uint64_t seed = EndlessSeed(depth, attempt);
    ++search.tries;
    if (proves(LevelGenerator::Generate(seed, EndlessDifficulty(depth)))) {
      search.proven = true;
      search.seed = seed;
      return search;
    }
  }
  return search;
}

EndlessLevel BuiltInEndlessLevel(int depth) {
  const int count = static_cast<int>(std::size(kProvenSeeds));
  const int top = std::min(FirstTopDifficultyDepth(), count);
  int index = std::max(depth, 1) - 1;
  // Cycles through rows top - 1 to count - 1. With 25 rows and top 21, depths 26 to 30 replay
  // depths 21 to 25, and depth 31 starts again at 21.
  if (index >= count) index = top - 1 + (index - count) % (count - top + 1);
  return {kProvenSeeds[index].seed, EndlessDifficulty(kProvenSeeds[index].depth)};
}

int BuiltInProvenDepths() { return static_cast<int>(std::size(kProvenSeeds)); }

}  // namespace game
