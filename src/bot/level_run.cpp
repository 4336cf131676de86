/*
 * Plays levels one after another with AutoplayBot in headless worlds and prints the outcomes as a
 * table. CountLevels loads the scene once to learn how many levels it lists, PlayLevels cuts the
 * configured range to that number, and PlayOne gives each level a world and an in-memory store of
 * its own. RunLevels turns the results into rows, a summary and an exit code.
 */
#include "bot/level_run.h"

#include <fmt/format.h>

#include "bot/autoplay_bot.h"
#include "bot/state_hash.h"
#include "combat/ability_health.h"
#include "combat/character.h"
#include "framework/passive_system.h"
#include "level/level_manager.h"
#include "platform/assets/content.h"
#include "platform/audio/audio.h"
#include "platform/prefs/prefs.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "save/save_prefs.h"
#include "teleport/teleport_ability.h"

namespace game {
namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;

// Number of levels the scene's level manager lists, or -1 when the scene does not load.
int CountLevels(const std::string& scene) {
  // Locals are destroyed in reverse order: the world goes first, then the install scope, and the
  // store it refers to last.
  auto store = PrefStore::OpenInMemory();
  PrefsInstallScope installed(*store);
  World world;
  MakeHeadless(world, "level table");
  if (!LoadFirstScene(world, scene)) return -1;
  world.Step(kFrameSeconds);
  LevelManager* lm = LevelManager::Instance.get();
  const int n = lm ? static_cast<int>(lm->Levels.size()) : 0;
  world.Quit();
  return n;
}

LevelResult PlayOne(const LevelRunConfig& config, int level) {
  LevelResult r;
  r.level = level;
  auto store = PrefStore::OpenInMemory();
  PrefsInstallScope installed(*store);
  // Progress is zero-based, like the index into Levels below: level 1 is stored as 0, level 5 as
  // 4.
  Prefs::SetInt(SavePrefs::kLevelsProgressKey, level - 1);
  Prefs::SetInt(SavePrefs::kLevelsTextKey, level - 1);
  World world;
  MakeHeadless(world, "level table");
  if (!LoadFirstScene(world, config.scene)) return r;
  if (const LevelManager* lm = LevelManager::Instance.get();
      lm && level - 1 < static_cast<int>(lm->Levels.size()) && !lm->Levels[static_cast<std::size_t>(level - 1)]) {
    r.loadFailed = true;
    world.Quit();
    return r;
  }
  AutoplayBot bot(AutoplayBot::Mode::OneLevel, config.profile);
  // Coins are reported as the change from this balance, so money present at the start is not
  // counted.
  const int startMoney = SavePrefs::Money();
  // The bot queues its input before the step that consumes it. After the step a win or loss counts
  // first, then giving up, then the time limit, so a win on the frame that passes the limit is
  // still a win.
  for (long frame = 1;; ++frame) {
    float delta = kFrameSeconds;
    bot.BeforeStep(world, frame, delta);
    world.Step(delta);
    const auto outcome = AutoplayBot::ReadOutcome(world);
    r.seconds = world.time.time;
    if (outcome != AutoplayBot::Outcome::Playing) {
      r.won = outcome == AutoplayBot::Outcome::Won;
      break;
    }
    if (!bot.gaveUp().empty()) {
      r.gaveUp = bot.gaveUp();
      break;
    }
    if (r.seconds > config.timeLimitSeconds) {
      r.timedOut = true;
      break;
    }
  }
  r.teleports = bot.teleports();
  r.refused = bot.refusedReleases();
  r.coins = SavePrefs::Money() - startMoney;
  if (LevelManager* lm = LevelManager::Instance.get(); lm && lm->Player)
    if (AbilityHealth* h = lm->Player->GetAbility<AbilityHealth>()) r.health = h->HP();
  // Taken before Quit, so that the hash describes the world as the last frame left it.
  r.stateHash = StateHash(world);
  world.Quit();
  return r;
}

}  // namespace

void MakeHeadless(World& world, const char* why) {
  world.GetService<Renderer>().settings.headless = true;
  world.GetService<Audio>().TurnOff(why);
  PassiveSystem::Install(world);
}

std::vector<LevelResult> PlayLevels(const LevelRunConfig& config) {
  std::vector<LevelResult> results;
  const int count = CountLevels(config.scene);
  if (count <= 0) return results;
  // With 30 levels, a lastLevel of -1 gives 30, 50 is cut to 30, and 12 stays 12. A firstLevel
  // beyond that leaves the results empty, which RunLevels reports with exit code 1.
  const int last = config.lastLevel < 0 ? count : std::min(config.lastLevel, count);
  for (int level = config.firstLevel; level <= last; ++level) results.push_back(PlayOne(config, level));
  return results;
}

int RunLevels(const LevelRunConfig& config, std::FILE* out) {
  const std::vector<LevelResult> results = PlayLevels(config);
  if (results.empty()) {
    std::fprintf(out, "levels: no level could be played (the scene lists none, or the range is past the last)\n");
    return 1;
  }
  std::fprintf(out, "%-6s %-6s %-5s %8s %9s %6s %7s %7s %s\n", "level", "result", "why", "seconds", "teleports",
               "coins", "health", "refused", "state_hash");
  int won = 0;
  for (const LevelResult& r : results) {
    won += r.won;
    // A level not won in time counts as lost: the table says which way it was lost.
    const char* why = r.won               ? "exit"
                      : r.loadFailed      ? "load"
                      : !r.gaveUp.empty() ? "plan"
                      : r.timedOut        ? "time"
                                          : "died";
    std::fprintf(out, "%-6d %-6s %-5s %8.1f %9d %6d %7.1f %7d %s\n", r.level, r.won ? "won" : "lost", why, r.seconds,
                 r.teleports, r.coins, r.health, r.refused, fmt::format("{:016x}", r.stateHash).c_str());
  }
  for (const LevelResult& r : results)
    if (!r.gaveUp.empty()) std::fprintf(out, "levels: level %d given up: %s\n", r.level, r.gaveUp.c_str());
  std::fprintf(out, "levels: %d won, %d lost of %zu\n", won, static_cast<int>(results.size()) - won, results.size());
  return won == static_cast<int>(results.size()) ? 0 : 1;
}

}  // namespace game
