#pragma once
// The proof that a level can be won: the bot plays it headless in a fresh world of the main scene,
// through pointer events only, from a fresh start on an in-memory store, until it wins, dies, gives
// up or runs out of time. It plays with a newcomer's hand and eye (BotProfile::Newcomer: slow
// reactions, long presses, an unsteady finger, the range known only from the ring on the floor), so
// a level it wins is one a person meeting it can win too. The world is the process's own for the run: the level
// manager, the save managers and the preference store are process-wide (their static Instance), so no other world may
// be live meanwhile. The game therefore proves a level in a child process (ProofProcess); tests and tools, which have
// the process to themselves, call this directly.

#include <string>
#include <string_view>

#include "bot/bot_profile.h"

namespace game {

class GameObject;

struct ProofConfig {
  std::string scene;                            // empty: the project's first scene
  float timeLimitSeconds = 60.0f;               // game seconds before the level counts as lost
  BotProfile profile = BotProfile::Newcomer();  // whose hand plays
};

struct ProofResult {
  bool won = false;
  bool timedOut = false;
  float seconds = 0;  // game seconds played
  int teleports = 0;
  int coins = 0;
  float health = 0;    // the player's hit points at the end
  float damage = 0;    // hit points lost on the way
  int refused = 0;     // releases that left the character where it stood
  std::string gaveUp;  // the bot found no way to win it: why (a loss)
  std::string error;   // why the level could not be played at all (a scene or level that fails to load)
};

// Plays the level hierarchy `level` (its root carries a Level).
ProofResult ProveLevel(const GameObject& level, const ProofConfig& config = {});
// Plays the level written in `text` (a level file's content), shown in errors as `name`.
ProofResult ProveLevelText(std::string_view text, const std::string& name, const ProofConfig& config = {});

}  // namespace game
