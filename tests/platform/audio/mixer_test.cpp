// The mixer on its own: sound where a voice plays and silence elsewhere, mute and pause (held
// voices resume where they stopped; UI voices go on), the voice limits, and the game's pitch.

#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio_test_support.h"

namespace game::test {
namespace {

// At 480 samples per 10 ms the mixer runs at 48 kHz, so a 0.05 s tone is 2400 samples, or exactly
// five blocks.
constexpr int kBlock = 480;  // 10 ms

// Hands over the address of the samples, so the Sound has to outlive the mixing. The tests
// therefore declare their Sounds ahead of the Mixer. A Sound with null samples must not come here,
// as the pointer is dereferenced unchecked.
MixerSound Of(const Sound& s) {
  return {s.samples->data(), static_cast<std::uint32_t>(s.samples->size()), s.bus, s.voices};
}

// Calls Mix once per block rather than once for the whole stretch, because gain changes are spread
// over one block. The mixer keeps its voices between calls, so a second MixBlocks goes on where
// the first stopped.
std::vector<float> MixBlocks(Mixer& mixer, int blocks, const MixSettings& settings = {}) {
  std::vector<float> out(static_cast<std::size_t>(blocks * kBlock));
  for (int b = 0; b < blocks; ++b) mixer.Mix(out.data() + b * kBlock, kBlock, settings);
  return out;
}

// Only a view into the vector: it must not outlive it, and the index has to be below the number of
// blocks mixed.
std::span<const float> Block(const std::vector<float>& v, int index) {
  return std::span<const float>(v).subspan(static_cast<std::size_t>(index * kBlock), kBlock);
}

TEST(MixerTest, SoundOnlyWhereTheVoicePlaysAndSilenceAfterItEnds) {
  const Sound tone = Tone("Tone", 1000, 0.05f);  // five blocks
  const MixerSound sound = Of(tone);
  Mixer mixer;
  std::vector<float> out = MixBlocks(mixer, 2);
  mixer.Start(sound, 1, 1, 1);
  // Seven blocks for a tone of five: blocks 2 to 6 of the joined output carry sound, and 7 and 8
  // show the silence after its end.
  const std::vector<float> after = MixBlocks(mixer, 7);
  out.insert(out.end(), after.begin(), after.end());
  for (int b = 0; b < 9; ++b) {
    SCOPED_TRACE("block " + std::to_string(b));
    if (b >= 2 && b < 7)
      EXPECT_GT(Rms(Block(out, b)), 0.5);
    else
      EXPECT_EQ(Rms(Block(out, b)), 0.0);
  }
  EXPECT_EQ(mixer.activeVoices(), 0) << "an ended voice frees its slot";
  EXPECT_FALSE(mixer.IsPlaying(1));
}

TEST(MixerTest, MuteRampsToSilenceWithinOneBlockAndBack) {
  const Sound tone = Tone("Tone", 1000, 1.0f);
  const MixerSound sound = Of(tone);
  Mixer mixer;
  mixer.Start(sound, 1, 1, 1);
  MixSettings muted;
  muted.masterGain = 0;
  const std::vector<float> loud = MixBlocks(mixer, 1);
  // The first block mixed with gain 0 is the one in which the level falls, so only the blocks
  // after it can be held to exact silence.
  const std::vector<float> ramp = MixBlocks(mixer, 1, muted);
  const std::vector<float> silent = MixBlocks(mixer, 3, muted);
  const std::vector<float> back = MixBlocks(mixer, 2);
  EXPECT_GT(Rms(loud), 0.5);
  EXPECT_GT(Rms(ramp), 0.1) << "the fall is spread over a block, no click";
  EXPECT_LT(std::abs(ramp.back()), 0.01f);
  EXPECT_EQ(Rms(silent), 0.0);
  EXPECT_TRUE(mixer.IsPlaying(1)) << "a muted voice goes on unheard";
  // Block 1 is measured rather than block 0, since the gain is still climbing back during the
  // first unmuted block.
  EXPECT_GT(Rms(Block(back, 1)), 0.5);
}

TEST(MixerTest, PauseHoldsGameVoicesWhereTheyAreAndLetsUiVoicesPlay) {
  const Sound game = Tone("Game", 1000, 0.1f);           // ten blocks
  const Sound ui = Tone("Ui", 500, 0.1f, SoundBus::Ui);  // ten blocks
  const MixerSound gameSound = Of(game), uiSound = Of(ui);
  Mixer mixer;
  mixer.Start(gameSound, 1, 1, 1);
  MixBlocks(mixer, 4);
  MixSettings paused;
  paused.gamePaused = true;
  MixBlocks(mixer, 1, paused);  // the game voice fades out over this block, advancing one block
  mixer.Start(uiSound, 2, 1, 1);
  // Twenty blocks outlast the UI tone's ten, which gives both a stretch with only that tone and a
  // stretch with nothing to play.
  const std::vector<float> held = MixBlocks(mixer, 20, paused);
  EXPECT_TRUE(mixer.IsPlaying(1)) << "held through the pause";
  EXPECT_FALSE(mixer.IsPlaying(2)) << "the UI sound played to its end";
  EXPECT_NEAR(ZeroCrossingHz(std::span<const float>(held).first(9 * kBlock)), 500, 15) << "only the UI tone";
  // Block 15 lies past the UI tone's end, so any sound here would have to leak from the held game
  // voice.
  EXPECT_EQ(Rms(Block(held, 15)), 0.0);
  // Resumed: the rest of the game sound (ten blocks less the five played) and then silence.
  const std::vector<float> resumed = MixBlocks(mixer, 7);
  // Of the seven resumed blocks, 0 to 4 hold the rest of the game tone; had the voice run on
  // during the pause, nothing would be left to hear.
  EXPECT_GT(Rms(Block(resumed, 1)), 0.5);
  EXPECT_GT(Rms(Block(resumed, 3)), 0.5);
  EXPECT_EQ(Rms(Block(resumed, 6)), 0.0);
  EXPECT_FALSE(mixer.IsPlaying(1));
}

TEST(MixerTest, GamePitchLowersGameVoicesOnly) {
  const Sound game = Tone("Game", 1000, 1.0f);
  const Sound ui = Tone("Ui", 1000, 1.0f, SoundBus::Ui);
  const MixerSound gameSound = Of(game), uiSound = Of(ui);
  MixSettings slow;
  slow.gamePitch = 0.6f;
  struct Case {
    const char* label;
    const MixerSound* sound;
    float pitch;
    // The voice's own pitch and the game pitch multiply: 1000 · 1.5 · 0.6 = 900 Hz. A UI voice
    // leaves out the game factor and stays at 1000.
    double hz;
  } cases[] = {{"game voice in slow time", &gameSound, 1, 600},
               {"UI voice in slow time", &uiSound, 1, 1000},
               {"game voice of pitch 1.5 in slow time", &gameSound, 1.5f, 900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Mixer mixer;
    mixer.Start(*c.sound, 1, 1, c.pitch);
    const std::vector<float> out = MixBlocks(mixer, 20, slow);
    EXPECT_NEAR(ZeroCrossingHz(out), c.hz, 12);
  }
}

// Which voices still play after a series of starts, for each way the limits can bite.
TEST(MixerTest, VoiceLimitsDropTheOldestOfTheSameSoundFirst) {
  // The last argument is how many voices of this sound may play at once: 2 for A, 8 for B. No test
  // case mixes a block, so a voice can only vanish by being dropped when another starts.
  const Sound a = Tone("A", 1000, 1, SoundBus::Game, 2);
  const Sound b = Tone("B", 700, 1, SoundBus::Game, 8);
  const MixerSound soundA = Of(a), soundB = Of(b);
  struct Start {
    const MixerSound* sound;
    std::uint32_t id;
  };
  struct Case {
    const char* label;
    int maxVoices;
    std::vector<Start> starts;
    std::vector<std::uint32_t> playing;  // ids, in any order
  } cases[] = {
      {"under every limit", 4, {{&soundA, 1}, {&soundB, 2}}, {1, 2}},
      {"a third A passes its own limit of 2: the oldest A goes",
       8,
       {{&soundA, 1}, {&soundB, 2}, {&soundA, 3}, {&soundA, 4}},
       {2, 3, 4}},
      {"all voices busy: the oldest of the same sound goes, not the oldest voice",
       3,
       {{&soundB, 1}, {&soundA, 2}, {&soundB, 3}, {&soundA, 4}},
       {1, 3, 4}},
      {"all voices busy and none of the same sound: the oldest voice goes",
       3,
       {{&soundB, 1}, {&soundB, 2}, {&soundB, 3}, {&soundA, 4}},
       {2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Mixer mixer(c.maxVoices);
    for (const Start& s : c.starts) mixer.Start(*s.sound, s.id, 1, 1);
    std::vector<std::uint32_t> playing;
    for (std::uint32_t id = 1; id <= 8; ++id)
      if (mixer.IsPlaying(id)) playing.push_back(id);
    // Ids are gathered in rising order and vectors compare element by element, so a new case has
    // to list its ids rising too.
    EXPECT_EQ(playing, c.playing);
    EXPECT_LE(mixer.activeVoices(), c.maxVoices);
  }
}

TEST(MixerTest, StopEndsOneVoiceAndStopAllEndsEvery) {
  const Sound tone = Tone("Tone", 1000, 1);
  const MixerSound sound = Of(tone);
  Mixer mixer;
  for (std::uint32_t id = 1; id <= 3; ++id) mixer.Start(sound, id, 1, 1);
  mixer.Stop(2);
  mixer.Stop(99);  // never started: ignored
  EXPECT_TRUE(mixer.IsPlaying(1));
  EXPECT_FALSE(mixer.IsPlaying(2));
  mixer.StopAll();
  EXPECT_EQ(mixer.activeVoices(), 0);
  // StopAll leaves no fading tail: the very next block has to be exactly zero.
  EXPECT_EQ(Rms(MixBlocks(mixer, 1)), 0.0);
}

}  // namespace
}  // namespace game::test
