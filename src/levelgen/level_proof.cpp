/*
 * Plays a level headless, frame by frame, with a bot at the controls, and reports how the run
 * ended and what it cost. Level text is first loaded into an object tree, then takes the same path
 * as a ready one. A failure before play fills only the error; after that the loop runs until an
 * outcome, the bot giving up or the time limit, and the totals are read before the world quits.
 */
#include "levelgen/level_proof.h"

#include "bot/autoplay_bot.h"
#include "bot/level_run.h"
#include "combat/ability_health.h"
#include "combat/character.h"
#include "framework/passive_system.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "levelgen/level_text.h"
#include "platform/assets/assets.h"
#include "platform/assets/content.h"
#include "platform/audio/audio.h"
#include "platform/prefs/prefs.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "save/save_prefs.h"

namespace game {
namespace {
constexpr float kFrameSeconds = 1.0f / 60.0f;
}  // namespace

ProofResult ProveLevel(const GameObject& levelRoot, const ProofConfig& config) {
  ProofResult r;
  const Level* level = levelRoot.GetComponent<Level>();
  if (!level) {
    r.error = "the level's root carries no Level";
    return r;
  }
  // Installed before the world is made, so it is in place when the scene starts; destruction runs
  // in reverse, so the world goes first, while the store still exists.
  auto store = PrefStore::OpenInMemory();
  PrefsInstallScope installed(*store);
  World world;
  MakeHeadless(world, "level proof");
  if (!LoadFirstScene(world, config.scene)) {
    r.error = "the scene did not load";
    return r;
  }
  // The first frame starts the scene (which loads the stored level); the level to prove replaces it.
  world.Step(kFrameSeconds);
  LevelManager* manager = LevelManager::Instance.get();
  if (!manager) {
    r.error = "the scene has no level manager";
    world.Quit();
    return r;
  }
  manager->PlayLevel(*level);
  // Both baselines are read after the level starts, so the scene's first frame and money already
  // held do not count.
  const float startTime = world.time.time;
  const int startMoney = SavePrefs::Money();
  AutoplayBot bot(AutoplayBot::Mode::OneLevel, config.profile);
  for (long frame = 1;; ++frame) {
    float delta = kFrameSeconds;
    bot.BeforeStep(world, frame, delta);
    world.Step(delta);
    const auto outcome = AutoplayBot::ReadOutcome(world);
    r.seconds = world.time.time - startTime;
    // Tested first, so a win on the very frame that passes the time limit is still a win.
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
  // A level load revives the player: what it lacks of its full health at the end was lost here.
  if (manager->Player)
    if (AbilityHealth* health = manager->Player->GetAbility<AbilityHealth>()) {
      // With 100 at full health and 70 left, damage is 30; without a player both stay 0.
      r.health = health->HP();
      r.damage = health->MaxHP() - r.health;
    }
  world.Quit();
  return r;
}

ProofResult ProveLevelText(std::string_view text, const std::string& name, const ProofConfig& config) {
  std::string errors;
  auto root = LoadLevelText(text, name, Assets::Get(), errors);
  if (!root) {
    ProofResult r;
    r.error = errors.empty() ? "the level did not load" : errors;
    return r;
  }
  return ProveLevel(*root, config);
}

}  // namespace game
