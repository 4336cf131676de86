// The first level's opening seconds as the player hears them: the main scene, headless and
// recording, its first level played by three aimed teleports, each to just short of the nearest
// standing enemy (two coins are laid on the first path, whatever the level holds). The recording
// holds each sound from the frame its event happened in: the aim and its release, the teleports,
// the coins one after another at a rising pitch, and the swords' swings and hits.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "app/game_types.h"
#include "combat/character.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "platform/assets/content.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_test_support.h"
#include "platform/core/project_settings.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/temp_folder.h"
#include "platform/render/camera.h"
#include "support/test_world.h"
#include "teleport/money.h"

namespace game {
namespace {

constexpr long kFrames = 300;
constexpr std::size_t kFrameSamples = kAudioSampleRate / 60;
constexpr long kPressFrames[] = {30, 90, 150};
constexpr long kHoldFrames = 20;

std::vector<const Audio::RecordedPlay*> PlaysOf(const Audio& audio, std::string_view sound) {
  std::vector<const Audio::RecordedPlay*> out;
  for (const auto& p : audio.plays())
    if (p.sound == sound) out.push_back(&p);
  return out;
}

// A floor point toward the nearest standing enemy, short of it and within the teleport's reach.
Vec3 AimPoint(const Level& level, Vec3 from) {
  Vec3 nearest = from + Vec3(0, 0, 3);
  float best = std::numeric_limits<float>::max();
  for (int i = 0; i < level.EnemyParent->childCount(); ++i) {
    const GameObject& e = level.EnemyParent->GetChild(i).gameObject();
    const float d = math::Distance(e.transform().position(), from);
    if (e.activeSelf() && d < best) {
      best = d;
      nearest = e.transform().position();
    }
  }
  Vec3 to = nearest - from;
  to.y = 0;
  const float length = math::Distance(nearest, from);
  if (length < 1e-3f) return from;
  return from + to * (std::min(3.5f, std::max(0.0f, length - 1.2f)) / length);
}

void LayCoin(Level& level, Vec3 at) {
  GameObject& coin = level.gameObject().world()->CreateGameObject("Coin", &level.transform());
  coin.transform().SetPosition(Vec3(at.x, 0.5f, at.z));
  coin.SetLayer(ProjectSettings::Get().LayerIndex("Money").value_or(0));
  coin.AddComponent<Money>();
  auto& collider = coin.AddComponent<SphereCollider>();
  collider.radius = 0.3f;
  collider.isTrigger = true;
}

TEST(OpeningAudioTest, TheRecordingHoldsEachActionsSoundFromItsFrame) {
  RegisterAllTypes();
  LogCapture log;
  ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  test::TempFolder data;
  auto store = PrefStore::Open(data.path);
  PrefsInstallScope scope(*store);
  World world;
  CommitPrefsEachFrame(world);
  Audio& audio = world.GetService<Audio>();
  audio.StartRecording();
  ASSERT_TRUE(LoadScene(world, "main"));
  Vec2 pixel{0, 0};
  for (long f = 1; f <= kFrames; ++f) {
    for (long press : kPressFrames) {
      if (f == press) {
        LevelManager* manager = LevelManager::Instance.get();
        ASSERT_TRUE(manager && manager->_levelHandler && manager->Player);
        Level& level = *manager->_levelHandler;
        const Vec3 from = manager->Player->transform().position();
        const Vec3 target = AimPoint(level, from);
        if (press == kPressFrames[0])
          for (float t : {0.35f, 0.7f}) LayCoin(level, from + (target - from) * t);
        pixel = Camera::main(world)->WorldToScreenPoint(target);
        world.input.Queue({InputEventKind::PointerDown, pixel, 0});
      }
      if (f == press + kHoldFrames) world.input.Queue({InputEventKind::PointerUp, pixel, 0});
    }
    world.Step(test::TestWorld::kFrame);
  }
  ASSERT_EQ(audio.recording().size(), kFrames * kFrameSamples);

  for (const char* sound : {"AimStart", "AimRelease", "Teleport", "Coin", "SwordSwing", "SwordHit"}) {
    SCOPED_TRACE(sound);
    const auto plays = PlaysOf(audio, sound);
    ASSERT_FALSE(plays.empty());
    for (const Audio::RecordedPlay* p : plays) {
      EXPECT_GE(p->firstSample, static_cast<std::size_t>(p->frame - 1) * kFrameSamples) << "not before its frame";
      const auto heard = std::span<const float>(audio.recording()).subspan(p->firstSample, kFrameSamples);
      EXPECT_GT(test::Rms(heard), 0.01) << "heard from frame " << p->frame;
    }
  }
  const auto aims = PlaysOf(audio, "AimStart");
  const auto releases = PlaysOf(audio, "AimRelease");
  const auto teleports = PlaysOf(audio, "Teleport");
  ASSERT_EQ(aims.size(), 3u);
  ASSERT_EQ(releases.size(), 3u);
  ASSERT_EQ(teleports.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("teleport " + std::to_string(i + 1));
    EXPECT_EQ(aims[i]->frame, kPressFrames[i]);
    EXPECT_EQ(releases[i]->frame, kPressFrames[i] + kHoldFrames);
    EXPECT_EQ(teleports[i]->frame, kPressFrames[i] + kHoldFrames);
  }
  // The two coins laid on the first path ring on its release, the second later and higher.
  const auto coins = PlaysOf(audio, "Coin");
  ASSERT_GE(coins.size(), 2u);
  EXPECT_EQ(coins[0]->frame, kPressFrames[0] + kHoldFrames);
  EXPECT_EQ(coins[1]->frame, kPressFrames[0] + kHoldFrames);
  EXPECT_GT(coins[1]->firstSample, coins[0]->firstSample);
  EXPECT_GT(coins[1]->pitch, coins[0]->pitch);
  // Before the first press only the fight can sound: no pool, effect or screen plays at the start.
  for (const auto& p : audio.plays())
    if (p.frame < kPressFrames[0]) {
      EXPECT_TRUE(p.sound == "SwordSwing" || p.sound == "SwordHit") << p.sound;
    }
  world.Quit();
}

}  // namespace
}  // namespace game
