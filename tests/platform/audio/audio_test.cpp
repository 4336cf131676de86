// The audio service in a world: a recording run holds each sound at the frame that played it, at
// a lower pitch in slowed time and not at all while muted or paused; without a device every call
// does nothing and the one log line says why; SDL's dummy device pulls from the mixer; SoundCues
// plays what a template names.

#include "platform/audio/audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/audio/audio_test_support.h"
#include "platform/audio/audio_types.h"
#include "platform/audio/sound_cues.h"
#include "platform/audio/wav_file.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace game::test {
namespace {

constexpr std::size_t kFrameSamples = kAudioSampleRate / 60;  // 800

class AudioTest : public ::testing::Test {
 protected:
  AudioTest() : audio(tw.world.GetService<Audio>()) {}

  // The samples that frame `n` (counting from 1) added to the recording.
  std::span<const float> FrameSamples(int n) const {
    return std::span<const float>(audio.recording())
        .subspan((static_cast<std::size_t>(n) - 1) * kFrameSamples, kFrameSamples);
  }
  int frame() const { return static_cast<int>(tw.world.time.frameCount); }

  TestWorld tw;
  Audio& audio;
};

TEST_F(AudioTest, ARecordingHoldsEachSoundFromTheFrameThatPlayedIt) {
  audio.StartRecording();
  const SoundId beep = audio.Add(Tone("Beep", 1000, 0.05f));  // three frames
  tw.Step(4);
  audio.Play(beep);  // during frame 5
  tw.Step(6);
  ASSERT_EQ(audio.recording().size(), 10 * kFrameSamples);
  for (int f = 1; f <= 10; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    if (f >= 5 && f <= 7)
      EXPECT_GT(Rms(FrameSamples(f)), 0.5);
    else
      EXPECT_EQ(Rms(FrameSamples(f)), 0.0);
  }
  EXPECT_GT(std::abs(audio.recording()[4 * kFrameSamples + 40]), 0.0f) << "from the frame's first samples";
}

TEST_F(AudioTest, ADelayedPlayStartsThatMuchLater) {
  audio.StartRecording();
  const SoundId beep = audio.Add(Tone("Beep", 1000, 1.0f / 60));  // one frame
  audio.Play(beep, 1, 1, 2.0f / 60);                              // during frame 1, two frames late
  tw.Step(5);
  for (int f = 1; f <= 5; ++f) {
    if (f == 3)
      EXPECT_GT(Rms(FrameSamples(f)), 0.5) << "frame " << f;
    else
      EXPECT_EQ(Rms(FrameSamples(f)), 0.0) << "frame " << f;
  }
}

TEST_F(AudioTest, SlowedTimeLowersGameSoundsAndLeavesUiSounds) {
  audio.StartRecording();
  const SoundId game = audio.Add(Tone("Game", 1000, 1));
  const SoundId ui = audio.Add(Tone("Ui", 1000, 1, SoundBus::Ui));
  struct Case {
    const char* label;
    SoundId sound;
    float timeScale;
    double hz;
  } cases[] = {{"game sound at full speed", game, 1, 1000},
               {"game sound at a fifth of the speed", game, 0.2f, 1000 * std::pow(0.2, 0.3)},
               {"UI sound at a fifth of the speed", ui, 0.2f, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    tw.world.time.timeScale = c.timeScale;
    tw.Step();  // the new speed is heard from the next frame
    audio.Play(c.sound);
    tw.Step(10);
    const int last = frame();
    std::vector<float> heard;
    for (int f = last - 8; f <= last; ++f) heard.insert(heard.end(), FrameSamples(f).begin(), FrameSamples(f).end());
    EXPECT_NEAR(ZeroCrossingHz(heard), c.hz, 15);
    audio.StopAll();
  }
}

TEST_F(AudioTest, MutedOrPausedFramesAreSilentAndUiSoundsPlayThroughThePause) {
  audio.StartRecording();
  const SoundId game = audio.Add(Tone("Game", 1000, 2));
  const SoundId ui = audio.Add(Tone("Ui", 500, 2, SoundBus::Ui));
  struct Case {
    const char* label;
    std::function<void(bool)> set;
    SoundId sound;
    bool silent;
  } cases[] = {
      {"muted", [&](bool on) { audio.SetMuted(on); }, game, true},
      {"muted UI sound", [&](bool on) { audio.SetMuted(on); }, ui, true},
      {"paused", [&](bool on) { audio.SetPaused(on); }, game, true},
      {"game time stopped", [&](bool on) { tw.world.time.timeScale = on ? 0.0f : 1.0f; }, game, true},
      {"paused UI sound", [&](bool on) { audio.SetPaused(on); }, ui, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    audio.Play(c.sound);
    tw.Step(2);
    c.set(true);
    tw.Step(5);  // the first frame fades out
    const int before = frame();
    c.set(false);
    tw.Step(3);
    for (int f = before - 3; f <= before; ++f) {
      if (c.silent)
        EXPECT_EQ(Rms(FrameSamples(f)), 0.0) << "frame " << f;
      else
        EXPECT_GT(Rms(FrameSamples(f)), 0.5) << "frame " << f;
    }
    EXPECT_GT(Rms(FrameSamples(frame())), 0.5) << "heard again at once";
    audio.StopAll();
    tw.Step();
  }
}

TEST_F(AudioTest, WithoutADeviceEveryCallDoesNothingAndOneLineSaysWhy) {
  audio.TurnOff("headless run");
  audio.TurnOff("headless run");
  const SoundId beep = audio.Add(Tone("Beep", 1000, 0.1f));
  EXPECT_TRUE(beep) << "sounds are still known, so game code needs no special case";
  EXPECT_FALSE(audio.Play(beep));
  EXPECT_FALSE(audio.Play("Beep", 0.5f, 2));
  audio.Stop(SoundVoice{7});
  audio.StopAll();
  audio.SetMuted(true);
  audio.SetMasterVolume(0.3f);
  audio.SetPaused(true);
  audio.SetSuspended(true);
  tw.Step(3);
  float block[64];
  audio.MixNow(block, 64);
  EXPECT_EQ(Rms(block), 0.0);
  EXPECT_EQ(audio.mode(), Audio::Mode::Off);
  EXPECT_TRUE(audio.recording().empty());
  EXPECT_EQ(tw.log.Count(LogLevel::Info, "Audio: off (headless run)"), 1);
  EXPECT_EQ(tw.log.Count(LogLevel::Error), 0);
}

TEST_F(AudioTest, AnUnknownSoundIsReportedOnceAndPlaysNothing) {
  audio.StartRecording();
  EXPECT_FALSE(audio.Find("Nope"));
  EXPECT_FALSE(audio.Play("Nope"));
  EXPECT_FALSE(audio.Play(SoundId{200}));
  EXPECT_EQ(tw.log.Count(LogLevel::Error, "Audio: no sound named \"Nope\""), 1);
}

TEST_F(AudioTest, SdlsDummyDevicePullsFromTheMixer) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  const bool opened = audio.OpenDevice();
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "");
  ASSERT_TRUE(opened) << "SDL's dummy driver is always there";
  EXPECT_EQ(audio.mode(), Audio::Mode::Device);
  EXPECT_TRUE(tw.log.Contains("Audio: dummy device, 48000 Hz"));
  EXPECT_TRUE(audio.Play(audio.Add(Tone("Beep", 1000, 0.05f))));
  // The dummy driver calls back in real time; half a second is more than enough for a block.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (audio.mixedSamples() < 4096 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(audio.mixedSamples(), 4096u);
  audio.TurnOff("test over");  // closes the device; the callback has returned
  EXPECT_EQ(audio.mode(), Audio::Mode::Off);
}

// Opened in the background, the device is taken at the end of a frame: before that the service is
// Off and plays nothing; after it plays and stays suspended if the app went to the background
// meanwhile. A world that goes while the device still opens waits for it.
TEST_F(AudioTest, ADeviceOpenedInTheBackgroundIsTakenAtAFramesEnd) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  audio.OpenDeviceInBackground();
  EXPECT_EQ(audio.mode(), Audio::Mode::Off);
  const SoundId beep = audio.Add(Tone("Beep", 1000, 0.05f));
  EXPECT_FALSE(audio.Play(beep));
  audio.SetSuspended(true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (audio.mode() != Audio::Mode::Device && std::chrono::steady_clock::now() < deadline) {
    tw.Step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "");
  ASSERT_EQ(audio.mode(), Audio::Mode::Device) << "SDL's dummy driver is always there";
  EXPECT_TRUE(tw.log.Contains("Audio: dummy device, 48000 Hz"));
  EXPECT_TRUE(audio.Play(beep));
  // Suspended before the device came, it pulls nothing.
  const std::uint64_t before = audio.mixedSamples();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(audio.mixedSamples(), before);
  audio.SetSuspended(false);
  const auto pulled = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (audio.mixedSamples() < before + 4096 && std::chrono::steady_clock::now() < pulled)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(audio.mixedSamples(), before + 4096);

  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  {
    TestWorld other;
    other.world.GetService<Audio>().OpenDeviceInBackground();
  }
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "");
  audio.TurnOff("test over");
}

TEST_F(AudioTest, TheRecordingWritesAsA16BitWav) {
  audio.StartRecording();
  audio.Play(audio.Add(Tone("Beep", 1000, 0.1f)));
  tw.Step(12);
  TempFolder dir;
  ASSERT_TRUE(audio.WriteRecording(dir / "out.wav"));
  WavData wav;
  std::string error;
  ASSERT_TRUE(ReadWav(dir / "out.wav", wav, error)) << error;
  EXPECT_EQ(wav.sampleRate, kAudioSampleRate);
  EXPECT_EQ(wav.channels, 1);
  ASSERT_EQ(wav.samples.size(), audio.recording().size());
  for (std::size_t i = 0; i < wav.samples.size(); i += 97) EXPECT_NEAR(wav.samples[i], audio.recording()[i], 1e-4);
  EXPECT_FALSE(audio.WriteRecording(dir / "no" / "such" / "folder.wav"));
}

TEST_F(AudioTest, SoundCuesPlayWhatTheTemplateNames) {
  RegisterAudioTypes();  // the sound kind on the game's registry
  audio.StartRecording();
  Assets& assets = Assets::Get();
  assets.Add("sound", "CueSplash", std::make_unique<Sound>(Tone("CueSplash", 1000, 0.05f)));
  assets.Add("sound", "CueDeath", std::make_unique<Sound>(Tone("CueDeath", 500, 0.05f)));
  GameObject& enemy = tw.world.CreateGameObject("Enemy");
  GameObject& hand = tw.world.CreateGameObject("Hand", &enemy.transform());
  auto& cues = enemy.AddComponent<SoundCues>();
  cues.cues.push_back({"Death", AssetRef<Sound>(assets.Find<Sound>("sound", "CueDeath"), "CueDeath"), 1, 1});
  GameObject& splash = tw.world.CreateGameObject("Splash");
  splash.SetActive(false);
  splash.AddComponent<SoundCues>().onEnable = AssetRef<Sound>(assets.Find<Sound>("sound", "CueSplash"), "CueSplash");
  tw.Step();

  EXPECT_TRUE(SoundCues::Play(hand, "Death")) << "found on the parent";
  EXPECT_FALSE(SoundCues::Play(hand, "Jump")) << "no such cue: nothing";
  EXPECT_FALSE(SoundCues::Play(splash, "Death"));
  tw.Step(4);
  EXPECT_NEAR(ZeroCrossingHz(FrameSamples(2)), 500, 40);
  splash.SetActive(true);  // each activation plays, as a pool hands the effect out again
  tw.Step(4);
  EXPECT_NEAR(ZeroCrossingHz(FrameSamples(6)), 1000, 40);
  splash.SetActive(false);
  splash.SetActive(true);
  tw.Step();
  EXPECT_GT(Rms(FrameSamples(frame())), 0.5);
}

TEST_F(AudioTest, ACopySwitchedOffInItsFirstFrameStaysSilent) {
  audio.StartRecording();
  Assets& assets = Assets::Get();
  assets.Add("sound", "CueSpare", std::make_unique<Sound>(Tone("CueSpare", 1000, 0.05f)));
  GameObject& spare = tw.world.CreateGameObject("Spare");
  spare.AddComponent<SoundCues>().onEnable = AssetRef<Sound>(assets.Find<Sound>("sound", "CueSpare"), "CueSpare");
  spare.SetActive(false);  // as a pool does with each copy it makes
  tw.Step(3);
  EXPECT_EQ(Rms(audio.recording()), 0.0);
}

TEST_F(AudioTest, ACueNoObjectNamesPlaysTheSoundOfItsOwnName) {
  audio.StartRecording();
  audio.Add(Tone("Fanfare", 1000, 0.05f));
  GameObject& screen = tw.world.CreateGameObject("WinScreen");
  EXPECT_TRUE(SoundCues::Play(screen, "Fanfare"));
  EXPECT_FALSE(SoundCues::Play(screen, "Jingle"));
  EXPECT_FALSE(SoundCues::Play(screen, "Jingle"));
  tw.Step();
  EXPECT_GT(Rms(FrameSamples(1)), 0.5);
  EXPECT_EQ(tw.log.Count(LogLevel::Error), 0) << "a cue without a sound is no fault";
  EXPECT_FALSE(audio.Find("Jingle")) << "asked for by name, a missing sound is";
  EXPECT_EQ(tw.log.Count(LogLevel::Error, "Audio: no sound named \"Jingle\""), 1);
}

}  // namespace
}  // namespace game::test
