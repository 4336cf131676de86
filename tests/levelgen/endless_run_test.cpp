// Endless mode in the main scene: offered once thirty levels are won, it plays generated levels of
// rising depth with the HUD naming the depth and the deepest one reached, a win goes one deeper and
// a loss plays the depth again, leaving it goes back to the main level where the progress stood;
// the next depth is proven while one is played (a try the bot loses is passed over); and the run
// goes on where it stood after a restart of the game and after the process is killed.

#include "levelgen/endless_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/game_types.h"
#include "bot/autoplay_bot.h"
#include "combat/ability_health.h"
#include "combat/character.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "level/pause_ui.h"
#include "levelgen/endless_proof.h"
#include "platform/assets/content.h"
#include "platform/core/child_process.h"
#include "platform/prefs/pref_store.h"
#include "platform/prefs/prefs.h"
#include "save/save_prefs.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace game::test {
namespace {

constexpr const char* kKillChildEnv = "GAME_ENDLESS_KILL_CHILD";

// The main scene on `store`, started.
class Game {
 public:
  explicit Game(PrefStore& store, std::unique_ptr<EndlessProof> proof = nullptr) : _installed(store) {
    RegisterAllTypes();
    EXPECT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
    CommitPrefsEachFrame(world());
    EXPECT_TRUE(LoadFirstScene(world()));
    manager = LevelManager::Instance.get();
    run = manager ? manager->gameObject().GetComponent<EndlessRun>() : nullptr;
    if (run) run->SetProof(std::move(proof));
    Step(3);
  }
  ~Game() { world().Quit(); }

  World& world() { return tw.world; }
  void Step(int frames = 1) { tw.Step(frames); }
  std::string Title() const { return manager->txtLevelize ? manager->txtLevelize->text : ""; }
  std::string LevelName() const { return manager->_levelHandler ? manager->_levelHandler->gameObject().name() : ""; }
  // Set to show (its screen may be hidden).
  bool Shown(const Ref<Button>& button) const { return button && button->gameObject().activeSelf(); }
  // The bot plays until the screens show an outcome (and, playing on, presses their button).
  AutoplayBot::Outcome PlayOut(AutoplayBot& bot, int maxFrames = 60 * 90) {
    for (long frame = 1; frame <= maxFrames; ++frame) {
      float delta = TestWorld::kFrame;
      bot.BeforeStep(world(), frame, delta);
      world().Step(delta);
      if (const auto outcome = AutoplayBot::ReadOutcome(world()); outcome != AutoplayBot::Outcome::Playing)
        return outcome;
    }
    return AutoplayBot::Outcome::Playing;
  }

  LogCapture& log() { return tw.log; }

  LevelManager* manager = nullptr;
  EndlessRun* run = nullptr;

 private:
  PrefsInstallScope _installed;
  TestWorld tw;
};

TEST(EndlessRun, IsOfferedAfterThirtyWinsAndGoesBackToTheMainLevelWhereItStood) {
  auto store = PrefStore::OpenInMemory();
  store->SetInt(SavePrefs::kLevelsTextKey, EndlessRun::kUnlockWins - 1);
  store->SetInt(SavePrefs::kLevelsProgressKey, 7);
  {
    Game game(*store);
    ASSERT_NE(game.run, nullptr);
    EXPECT_FALSE(game.Shown(game.run->WinButton));
    EXPECT_FALSE(game.Shown(game.run->LoseButton));
    EXPECT_EQ(game.run->PauseLabel->text, "Endless: win 30 levels");
    game.run->PauseButton->Click();
    game.Step();
    EXPECT_EQ(game.Title(), "Level 30") << "the locked button only says what opens the run";
  }
  store->SetInt(SavePrefs::kLevelsTextKey, EndlessRun::kUnlockWins);
  Game game(*store);
  PauseUi& pause = *game.run->Pause;
  pause.Open();
  game.Step();
  ASSERT_TRUE(game.Shown(game.run->WinButton));
  EXPECT_EQ(game.run->PauseLabel->text, "Endless mode");

  game.run->PauseButton->Click();
  game.Step();
  EXPECT_FALSE(pause.isOpen());
  EXPECT_EQ(game.Title(), "Endless 1");
  EXPECT_EQ(game.LevelName(), "Endless1");
  EXPECT_TRUE(game.run->DeepestLabel->gameObject().activeInHierarchy());
  EXPECT_EQ(game.run->DeepestLabel->text, "Best 1");
  EXPECT_EQ(store->GetInt(EndlessRun::kOnKey, 0), 1);
  EXPECT_EQ(game.run->PauseLabel->text, "Back to levels");

  game.run->PauseButton->Click();
  game.Step();
  EXPECT_EQ(game.Title(), "Level 31");
  EXPECT_EQ(game.LevelName(), "Level8");
  EXPECT_EQ(store->GetInt(SavePrefs::kLevelsProgressKey, 0), 7);
  EXPECT_EQ(store->GetInt(EndlessRun::kOnKey, 1), 0);
  EXPECT_FALSE(game.run->DeepestLabel->gameObject().activeInHierarchy());
}

TEST(EndlessRun, AWinGoesOneDeeperAndALossPlaysTheDepthAgain) {
  auto store = PrefStore::OpenInMemory();
  store->SetInt(SavePrefs::kLevelsTextKey, EndlessRun::kUnlockWins);
  Game game(*store);
  game.run->Enter();
  game.Step();
  const int money = SavePrefs::Money();
  AutoplayBot bot(AutoplayBot::Mode::OneLevel);
  ASSERT_EQ(game.PlayOut(bot), AutoplayBot::Outcome::Won);
  EXPECT_GE(SavePrefs::Money(), money) << "coins banked in the run are the player's";
  EXPECT_EQ(store->GetInt(SavePrefs::kLevelsTextKey, 0), EndlessRun::kUnlockWins) << "the main count stays";
  ASSERT_TRUE(game.Shown(game.run->WinButton));
  EXPECT_EQ(game.run->WinLabel->text, "Back to levels");

  game.manager->ReloadStoredLevel();  // the win screen's next button
  game.Step();
  EXPECT_EQ(game.Title(), "Endless 2");
  EXPECT_EQ(game.run->DeepestLabel->text, "Best 2");
  EXPECT_EQ(store->GetInt(EndlessRun::kDeepestKey, 0), 2);

  AbilityHealth& health = *game.manager->Player->GetAbility<AbilityHealth>();
  health.GiveDamage(health.HP() + 1);
  game.Step(5);
  ASSERT_EQ(AutoplayBot::ReadOutcome(game.world()), AutoplayBot::Outcome::Lost);
  game.manager->ReloadStoredLevel();  // the lose screen's restart button
  game.Step();
  EXPECT_EQ(game.Title(), "Endless 2");
  EXPECT_EQ(game.LevelName(), "Endless2");
  EXPECT_EQ(store->GetInt(EndlessRun::kDepthKey, 0), 2);
}

// A try that ends after a few frames, won or lost as told.
class ScriptedTry : public ProofTry {
 public:
  explicit ScriptedTry(bool wins) : _wins(wins) {}
  State Poll() override { return ++_polls < 3 ? State::Running : (_wins ? State::Won : State::Lost); }

 private:
  bool _wins;
  int _polls = 0;
};

TEST(EndlessRun, TheNextDepthIsProvenWhileOneIsPlayedAndALostTryIsPassedOver) {
  auto store = PrefStore::OpenInMemory();
  store->SetInt(EndlessRun::kOnKey, 1);
  std::vector<std::uint64_t> tried;
  auto proof = MakeEndlessProof([&](std::uint64_t seed, int) -> std::unique_ptr<ProofTry> {
    tried.push_back(seed);
    if (tried.size() == 2) return nullptr;  // a try that could not start counts as lost
    return std::make_unique<ScriptedTry>(tried.size() >= 3);
  });
  Game game(*store);
  game.run->SetProof(std::move(proof));
  game.manager->ReloadStoredLevel();
  game.Step(20);
  EXPECT_EQ(tried, (std::vector<std::uint64_t>{EndlessSeed(2, 0), EndlessSeed(2, 1), EndlessSeed(2, 2)}));
  EXPECT_TRUE(game.log().Contains("Endless: depth 2 proven: seed 2002, 3 tries"));

  game.run->LevelWon();
  game.manager->ReloadStoredLevel();
  game.Step();
  EXPECT_EQ(game.run->playedSeed(), EndlessSeed(2, 2));
  game.Step(20);
  EXPECT_EQ(tried.back(), EndlessSeed(3, 0)) << "and on to the depth after";
}

// The child of TheRunGoesOnAfterARestartAndAKill: plays the run on the store in the folder named by
// the environment and, once the store has a new depth on disk, writes that depth down; until killed.
TEST(EndlessRun, KillChild) {
  const char* folder = std::getenv(kKillChildEnv);
  if (!folder) GTEST_SKIP() << "runs only as the child of EndlessRun.TheRunGoesOnAfterARestartAndAKill";
  auto store = PrefStore::Open(folder);
  store->SetInt(SavePrefs::kLevelsTextKey, EndlessRun::kUnlockWins);
  Game game(*store);
  game.run->Enter();
  AutoplayBot bot(AutoplayBot::Mode::KeepPlaying);
  int noted = 0;
  for (long frame = 1;; ++frame) {
    float delta = TestWorld::kFrame;
    bot.BeforeStep(game.world(), frame, delta);
    game.world().Step(delta);
    if (const int depth = EndlessRun::StoredDepth(); depth != noted && store->Flush()) {
      noted = depth;
      std::ofstream(std::filesystem::path(folder) / "depth.new") << depth;
      std::filesystem::rename(std::filesystem::path(folder) / "depth.new", std::filesystem::path(folder) / "depth");
    }
  }
}

int NotedDepth(const TempFolder& folder) {
  std::ifstream in(folder / "depth");
  int depth = 0;
  in >> depth;
  return depth;
}

TEST(EndlessRun, TheRunGoesOnAfterARestartAndAKill) {
  TempFolder folder;
  {
    auto store = PrefStore::Open(folder.path);
    store->SetInt(SavePrefs::kLevelsTextKey, EndlessRun::kUnlockWins);
    store->SetInt(EndlessRun::kOnKey, 1);
    store->SetInt(EndlessRun::kDepthKey, 4);
    store->SetInt(EndlessRun::kDeepestKey, 9);
    ASSERT_TRUE(store->Flush());
  }
  {
    auto store = PrefStore::Open(folder.path);
    Game game(*store);
    EXPECT_EQ(game.Title(), "Endless 4") << "a restart goes on in the run, at its depth";
    EXPECT_EQ(game.run->DeepestLabel->text, "Best 9");
    game.run->Leave();
    game.Step();
    ASSERT_TRUE(store->Flush());
  }
  // The child plays from depth 4 (the run is entered again) and is killed once it has won a level.
  setenv(kKillChildEnv, folder.path.c_str(), 1);
  std::string error;
  auto child = ChildProcess::Start(ChildProcess::RunningProgram(),
                                   {"--gtest_filter=EndlessRun.KillChild", "--gtest_also_run_disabled_tests"}, error);
  unsetenv(kKillChildEnv);
  ASSERT_TRUE(child) << error;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (NotedDepth(folder) < 5 && !child->Poll() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(child->Poll(), std::nullopt) << "the child ended by itself";
  ASSERT_GE(NotedDepth(folder), 5) << "the child won no level in time";
  child.reset();  // SIGKILL
  auto store = PrefStore::Open(folder.path);
  Game game(*store);
  const int depth = EndlessRun::StoredDepth();
  EXPECT_GE(depth, NotedDepth(folder)) << "a depth on disk is never lost";
  EXPECT_EQ(game.Title(), "Endless " + std::to_string(depth));
  EXPECT_GE(EndlessRun::StoredDeepest(), 9);
}

}  // namespace
}  // namespace game::test
