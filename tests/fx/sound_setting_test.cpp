// The sound switch: the stored "SettingSound" mutes the world's audio from the start, and a change
// in a frame's updates is heard in that frame's mix.

#include "fx/sound_setting.h"

#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/audio/audio_test_support.h"
#include "platform/prefs/prefs.h"
#include "support/test_world.h"

namespace game {
namespace {

constexpr std::size_t kFrameSamples = kAudioSampleRate / 60;

// Flips the setting in its Update, as the pause panel's button does.
class Switch : public Behaviour {
 public:
  void Update() override {
    if (flipTo >= 0) Prefs::SetInt(SoundSetting::kKey, flipTo);
    flipTo = -1;
  }
  int flipTo = -1;
};

TEST(SoundSettingTest, TheStoredSwitchMutesFromTheStartAndAtOnceWhenFlipped) {
  auto store = PrefStore::OpenInMemory();
  PrefsInstallScope scope(*store);
  Prefs::SetInt(SoundSetting::kKey, 0);
  test::TestWorld tw;
  Audio& audio = tw.world.GetService<Audio>();
  audio.StartRecording();
  SoundSetting::Follow(tw.world);
  SoundSetting::Follow(tw.world);
  EXPECT_TRUE(audio.muted()) << "off as stored";
  audio.Play(audio.Add(test::Tone("Hum", 500, 2)));
  auto& flip = tw.world.CreateGameObject("Panel").AddComponent<Switch>();
  tw.Step(3);
  flip.flipTo = 1;
  tw.Step();  // frame 4: turned on in its updates
  flip.flipTo = 0;
  tw.Step();  // frame 5: turned off again
  tw.Step();
  const auto frame = [&](int n) {
    return std::span<const float>(audio.recording()).subspan((n - 1) * kFrameSamples, kFrameSamples);
  };
  EXPECT_EQ(test::Rms(std::span<const float>(audio.recording()).first(3 * kFrameSamples)), 0.0)
      << "silent from the first sample";
  EXPECT_GT(test::Rms(frame(4)), 0.2) << "heard in the frame it was switched on (rising over it)";
  EXPECT_LT(std::abs(frame(5).back()), 0.01f) << "faded out by the end of the frame it was switched off";
  EXPECT_EQ(test::Rms(frame(6)), 0.0);
  EXPECT_FALSE(SoundSetting::On());
}

}  // namespace
}  // namespace game
