// The first level's opening seconds as the player hears them: the main scene, headless and
// recording, played with the scripted touches of tools/first_level_input.txt (three aimed
// teleports, each over two coins to the next brute). The recording holds each sound from the frame
// its event happened in: the aim and its release, the teleports, the coins one after another at a
// rising pitch, the swords' swings and hits, the player's hurt and a kill.

#include <gtest/gtest.h>

#include "app/game_types.h"
#include "platform/assets/content.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_test_support.h"
#include "platform/input/scripted_input.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/temp_folder.h"
#include "support/test_world.h"

namespace game {
namespace {

constexpr long kFrames = 300;
constexpr std::size_t kFrameSamples = kAudioSampleRate / 60;

std::vector<const Audio::RecordedPlay*> PlaysOf(const Audio& audio, std::string_view sound) {
  std::vector<const Audio::RecordedPlay*> out;
  for (const auto& p : audio.plays())
    if (p.sound == sound) out.push_back(&p);
  return out;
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
  for (long f = 1; f <= kFrames; ++f) {
    script->Feed(f, world.input);
    world.Step(test::TestWorld::kFrame);
  }
  ASSERT_EQ(audio.recording().size(), kFrames * kFrameSamples);

  for (const char* sound :
       {"AimStart", "AimRelease", "Teleport", "Coin", "SwordSwing", "SwordHit", "PlayerHurt", "EnemyDeath"}) {
    SCOPED_TRACE(sound);
    const auto plays = PlaysOf(audio, sound);
    ASSERT_FALSE(plays.empty());
    for (const Audio::RecordedPlay* p : plays) {
      EXPECT_GE(p->firstSample, static_cast<std::size_t>(p->frame - 1) * kFrameSamples) << "not before its frame";
      const auto heard = std::span<const float>(audio.recording()).subspan(p->firstSample, kFrameSamples);
      EXPECT_GT(test::Rms(heard), 0.01) << "heard from frame " << p->frame;
    }
  }
  // The script presses in frames 30, 90 and 170 and lets go 20 frames later; each release
  // teleports and banks two coins, the second later and higher.
  const auto aims = PlaysOf(audio, "AimStart");
  const auto releases = PlaysOf(audio, "AimRelease");
  const auto teleports = PlaysOf(audio, "Teleport");
  const auto coins = PlaysOf(audio, "Coin");
  ASSERT_EQ(aims.size(), 3u);
  ASSERT_EQ(releases.size(), 3u);
  ASSERT_EQ(teleports.size(), 3u);
  ASSERT_EQ(coins.size(), 6u);
  const std::int64_t pressFrames[] = {30, 90, 170};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("teleport " + std::to_string(i + 1));
    EXPECT_EQ(aims[i]->frame, pressFrames[i]);
    EXPECT_EQ(releases[i]->frame, pressFrames[i] + 20);
    EXPECT_EQ(teleports[i]->frame, pressFrames[i] + 20);
    const Audio::RecordedPlay& first = *coins[2 * i];
    const Audio::RecordedPlay& second = *coins[2 * i + 1];
    EXPECT_EQ(first.frame, pressFrames[i] + 20);
    EXPECT_EQ(second.frame, pressFrames[i] + 20);
    EXPECT_GT(second.firstSample, first.firstSample);
    EXPECT_GT(second.pitch, first.pitch);
  }
  // Nothing sounds before the first press.
  EXPECT_EQ(test::Rms(std::span<const float>(audio.recording()).first(29 * kFrameSamples)), 0.0);
  world.Quit();
}

}  // namespace
}  // namespace game
