// The game's events make their sounds: the shipped player, brutes and thrower fighting in the
// combat arena (a throw and its splash, swings, hits, hurts, kills, the exit opening, then the win
// through the exit, and a loss), and the store demo's purchases and button clicks. On a device that
// vibrates, the hits the player takes, the kills, the win and the loss are felt too.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/game_types.h"
#include "combat/ability_attack_melee.h"
#include "combat/ability_bullet_attack.h"
#include "combat/ability_health.h"
#include "combat/character.h"
#include "framework/game_settings.h"
#include "level/escape_level.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "platform/assets/content.h"
#include "platform/audio/audio.h"
#include "platform/input/haptics.h"
#include "platform/input/scripted_input.h"
#include "platform/prefs/prefs.h"
#include "support/test_world.h"

namespace game {
namespace {

int Count(const Audio& audio, std::string_view sound) {
  return static_cast<int>(std::count_if(audio.plays().begin(), audio.plays().end(),
                                        [&](const Audio::RecordedPlay& p) { return p.sound == sound; }));
}

class GameSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTypes();
    ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
    audio.StartRecording();
    Haptics::SetRecorderForTest([this](int ms) { buzzes.push_back(ms); });
  }
  void TearDown() override { Haptics::SetRecorderForTest(nullptr); }

  int Buzzes(int ms) const { return static_cast<int>(std::count(buzzes.begin(), buzzes.end(), ms)); }

  std::unique_ptr<PrefStore> store = PrefStore::OpenInMemory();
  PrefsInstallScope scope{*store};
  test::TestWorld tw;
  World& world = tw.world;
  Audio& audio = world.GetService<Audio>();
  std::vector<int> buzzes;  // the vibrations asked of the device, in milliseconds
};

TEST_F(GameSoundsTest, AFightSoundsFromTheFirstThrowToTheWinAndALoss) {
  world.Instantiate(*Assets::Get().FindTemplate("CombatPools"));
  auto* player = world.Instantiate(*Assets::Get().FindTemplate("Player")).GetComponent<Character>();
  GameObject& m = world.CreateGameObject("LevelManager");
  m.SetActive(false);
  auto& manager = m.AddComponent<LevelManager>();
  manager.Player = player;
  manager.InstancePool = &world.CreateGameObject("InstancePool");
  manager.Levels.push_back(Assets::Get().FindLevel("CombatArena")->GetComponent<Level>());
  m.SetActive(true);
  tw.Step();
  manager.StartLevel = true;
  Level& level = *manager._levelHandler;
  Transform& enemies = *level.EnemyParent;
  auto& melee = *player->GetAbility<AbilityAttackMelee>();
  // The thrower's throw event, aimed at the player: a throw now, a splash where the ball ends.
  for (int i = 0; i < enemies.childCount(); ++i)
    if (auto* thrower = enemies.GetChild(i).gameObject().GetComponent<AbilityBulletAttack>()) {
      thrower->currentTarget = &player->gameObject();
      thrower->CreateBullet();
    }
  EXPECT_EQ(Count(audio, "WaterThrow"), 1);
  // The player holds its place four seconds, then jumps to each standing enemy.
  for (int frame = 0; frame < 60 * 30 && manager.enemyRest > 0; ++frame) {
    if (frame >= 240 && frame % 30 == 0 && !melee._haveTarget)
      for (int i = 0; i < enemies.childCount(); ++i)
        if (GameObject& e = enemies.GetChild(i).gameObject(); e.activeSelf()) {
          player->transform().SetPosition(e.transform().position() + Vec3(0, 0, -1.6f));
          melee.isCD = false;
          break;
        }
    tw.Step();
  }
  ASSERT_EQ(manager.enemyRest, 0);
  EXPECT_GE(Count(audio, "WaterSplash"), 1);
  EXPECT_GE(Count(audio, "SwordSwing"), 3);
  EXPECT_GE(Count(audio, "SwordHit"), 3);
  EXPECT_GE(Count(audio, "PlayerHurt"), 1);
  EXPECT_EQ(Count(audio, "EnemyDeath"), 3);
  EXPECT_EQ(Count(audio, "ExitOpen"), 1);
  EXPECT_EQ(Count(audio, "Win"), 0);
  EXPECT_EQ(Buzzes(35), Count(audio, "PlayerHurt")) << "each hit taken";
  EXPECT_EQ(Buzzes(20), 3) << "each kill";
  EXPECT_EQ(buzzes.size(), static_cast<std::size_t>(Buzzes(35) + Buzzes(20))) << "nothing else, hits given included";

  player->transform().SetPosition(level.Escape->transform().position());
  tw.Step(3);
  EXPECT_EQ(Count(audio, "Win"), 1) << "into the open exit";
  EXPECT_EQ(Buzzes(60), 1);
  EXPECT_EQ(Count(audio, "Lose"), 0);
  GameSettings::SetVibrationOn(false);  // from the pause panel
  const std::size_t felt = buzzes.size();
  player->GetAbility<AbilityHealth>()->GiveDamage(1e6f);
  tw.Step();
  EXPECT_EQ(Count(audio, "Lose"), 1);
  EXPECT_EQ(buzzes.size(), felt) << "vibration turned off";
  GameSettings::SetVibrationOn(true);
  player->GetAbility<AbilityHealth>()->Revive();
  tw.Step();
  player->GetAbility<AbilityHealth>()->GiveDamage(1e6f);
  tw.Step();
  EXPECT_EQ(Buzzes(150), 1) << "a loss with vibration on";
  world.Quit();
}

TEST_F(GameSoundsTest, TheStoreDemoClicksAndSoundsEachPurchaseAndTheRefusedOne) {
  std::string error;
  auto script = ScriptedInput::Load(std::string(GAME_SOURCE_ASSETS_DIR) + "/../tools/store_demo_input.txt", &error);
  ASSERT_TRUE(script) << error;
  ASSERT_TRUE(LoadScene(world, "store_demo"));
  for (long f = 1; f <= 100; ++f) {
    script->Feed(f, world.input);
    world.Step(test::TestWorld::kFrame);
  }
  EXPECT_EQ(Count(audio, "Purchase"), 2) << "a sword and a skin";
  EXPECT_EQ(Count(audio, "PurchaseRejected"), 1) << "the knight, which the coins left cannot pay";
  EXPECT_GE(Count(audio, "UiClick"), 8) << "every tapped button";
  world.Quit();
}

}  // namespace
}  // namespace game
