// The first level's opening seconds as the player hears them: the main scene, headless and
// recording, played with the scripted touches of tools/first_level_input.txt (two aimed
// teleports up the middle; two coins are laid on the first one's path). The recording holds each
// sound from the frame its event happened in: the aim and its release, the teleports, the coins
// one after another at a rising pitch, the swords, the kills and the exit opening.

#include <gtest/gtest.h>

#include "app/game_types.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "platform/assets/content.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_test_support.h"
#include "platform/core/project_settings.h"
#include "platform/input/scripted_input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/temp_folder.h"
#include "support/test_world.h"
#include "teleport/money.h"

namespace game {
namespace {

constexpr long kFrames = 240;
constexpr std::size_t kFrameSamples = kAudioSampleRate / 60;

std::vector<const Audio::RecordedPlay*> PlaysOf(const Audio& audio, std::string_view sound) {
  std::vector<const Audio::RecordedPlay*> out;
  for (const auto& p : audio.plays())
    if (p.sound == sound) out.push_back(&p);
  return out;
}

// Two coins between the start and the first teleport's target, as a level lays them out.
void LayCoins(Level& level) {
  const int money = ProjectSettings::Get().LayerIndex("Money").value_or(0);
  for (float z : {-4.2f, -3.4f}) {
    GameObject& coin = level.gameObject().world()->CreateGameObject("Coin", &level.transform());
    coin.transform().SetPosition(Vec3(0, 0.5f, z));
    coin.SetLayer(money);
    coin.AddComponent<Money>();
    auto& collider = coin.AddComponent<SphereCollider>();
    collider.radius = 0.3f;
    collider.isTrigger = true;
  }
}

TEST(OpeningAudioTest, TheRecordingHoldsEachActionsSoundFromItsFrame) {
  RegisterAllTypes();
  LogCapture log;
  ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  std::string error;
  auto script = ScriptedInput::Load(std::string(GAME_SOURCE_ASSETS_DIR) + "/../tools/first_level_input.txt", &error);
  ASSERT_TRUE(script) << error;
  test::TempFolder data;
  auto store = PrefStore::Open(data.path);
  PrefsInstallScope scope(*store);
  World world;
  CommitPrefsEachFrame(world);
  Audio& audio = world.GetService<Audio>();
  audio.StartRecording();
  ASSERT_TRUE(LoadScene(world, "main"));
  world.Step(test::TestWorld::kFrame);  // the level loads in the first frame
  ASSERT_TRUE(LevelManager::Instance && LevelManager::Instance->_levelHandler);
  LayCoins(*LevelManager::Instance->_levelHandler);
  for (long f = 2; f <= kFrames; ++f) {
    script->Feed(f, world.input);
    world.Step(test::TestWorld::kFrame);
  }
  ASSERT_EQ(audio.recording().size(), kFrames * kFrameSamples);

  for (const char* sound :
       {"AimStart", "AimRelease", "Teleport", "Coin", "SwordSwing", "SwordHit", "EnemyDeath", "ExitOpen"}) {
    SCOPED_TRACE(sound);
    const auto plays = PlaysOf(audio, sound);
    ASSERT_FALSE(plays.empty());
    for (const Audio::RecordedPlay* p : plays) {
      EXPECT_GE(p->firstSample, static_cast<std::size_t>(p->frame - 1) * kFrameSamples) << "not before its frame";
      const auto heard = std::span<const float>(audio.recording()).subspan(p->firstSample, kFrameSamples);
      EXPECT_GT(test::Rms(heard), 0.01) << "heard from frame " << p->frame;
    }
  }
  // The script presses in frames 30 and 90 and lets go in frames 50 and 110.
  const auto aims = PlaysOf(audio, "AimStart");
  const auto teleports = PlaysOf(audio, "Teleport");
  ASSERT_EQ(aims.size(), 2u);
  ASSERT_EQ(teleports.size(), 2u);
  EXPECT_EQ(aims[0]->frame, 30);
  EXPECT_EQ(aims[1]->frame, 90);
  EXPECT_EQ(teleports[0]->frame, 50);
  EXPECT_EQ(teleports[1]->frame, 110);
  EXPECT_EQ(PlaysOf(audio, "AimRelease").size(), 2u);
  // Both coins are banked by the first teleport, the second later and higher.
  const auto coins = PlaysOf(audio, "Coin");
  ASSERT_EQ(coins.size(), 2u);
  EXPECT_EQ(coins[0]->frame, 50);
  EXPECT_EQ(coins[1]->frame, 50);
  EXPECT_GT(coins[1]->firstSample, coins[0]->firstSample);
  EXPECT_GT(coins[1]->pitch, coins[0]->pitch);
  world.Quit();
}

}  // namespace
}  // namespace game
