#pragma once
// The level table: the bot plays each chosen level from a fresh start (a new world, an empty
// in-memory store whose progress names that level) until it is won, lost or out of time, and one
// row per level is printed. The player's own store is never opened.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bot/bot_profile.h"

namespace game {

class World;

struct LevelRunConfig {
  std::string scene;                // empty: the project's first scene
  int firstLevel = 1;               // 1-based
  int lastLevel = -1;               // -1: the last shipped level
  float timeLimitSeconds = 120.0f;  // game seconds before a level counts as lost
  BotProfile profile{};             // whose hand plays (the expert's by default)
};

struct LevelResult {
  int level = 0;  // 1-based
  bool won = false;
  bool timedOut = false;
  bool loadFailed = false;  // its file failed to load: not played (the manager would play the next)
  std::string gaveUp;       // the bot found no way to win it: why
  float seconds = 0;        // game seconds played
  int teleports = 0;
  int coins = 0;     // coins banked
  float health = 0;  // the player's hit points at the end
  int refused = 0;   // releases that left the character where it stood
  std::uint64_t stateHash = 0;
};

// Makes `world` run as `game --headless` does: nothing drawn, nothing heard (`why` goes in the sound
// service's log line), the passive systems installed. Call it before the scene loads.
void MakeHeadless(World& world, const char* why);

// Plays the levels; an empty result when the scene cannot load or names no levels.
std::vector<LevelResult> PlayLevels(const LevelRunConfig& config);
// PlayLevels, printed as a table (and a summary line) to `out`; 0 only when every level was won.
int RunLevels(const LevelRunConfig& config, std::FILE* out);

}  // namespace game
