#pragma once
// Mixer: the voices playing now, mixed into mono float samples at kAudioSampleRate. It is a plain
// single-threaded object: the audio service feeds it commands and pulls blocks from it on the
// device's thread (or on the game thread when recording), and tests drive it directly. Nothing in
// Start, Stop or Mix allocates.
//
// Voices: at most `maxVoices` play at once, and each sound at most its own `voices`. A start that
// would pass either limit replaces the oldest voice of the same sound, else the oldest voice.
// Buses: game voices are held (not advanced) while the game is paused and play at the game's pitch
// factor; UI voices always play at their own pitch. Changes of the master gain and of a bus's pause
// ramp over one block, so muting or pausing never clicks.

#include <array>
#include <cstdint>

#include "platform/audio/sound_recipe.h"

namespace game {

// A sound as the mixer sees it: its samples and its limits. Lives while any voice plays it.
struct MixerSound {
  const float* samples = nullptr;
  std::uint32_t length = 0;  // samples
  SoundBus bus = SoundBus::Game;
  int voices = 4;
};

// What one block is mixed with; targets, reached by the end of the block.
struct MixSettings {
  float masterGain = 1;  // 0 when muted
  bool gamePaused = false;
  float gamePitch = 1;  // pitch factor of game voices (lowered in slowed time)
};

class Mixer {
 public:
  static constexpr int kMaxVoices = 32;

  // `maxVoices` is clamped to 1 … kMaxVoices.
  explicit Mixer(int maxVoices = 16);

  // Starts `sound` with `voiceId` (the caller's handle, non-zero) at `gain` and `pitch` (1: as
  // recorded; 0.5: an octave lower and twice as long), after `delayFrames` output samples of
  // silence (counted only while its bus plays).
  void Start(const MixerSound& sound, std::uint32_t voiceId, float gain, float pitch, std::uint32_t delayFrames = 0);
  // Ends the voice with this id, if it still plays.
  void Stop(std::uint32_t voiceId);
  void StopAll();
  // Overwrites `out` with the next `frames` samples.
  void Mix(float* out, int frames, const MixSettings& settings);

  int activeVoices() const;
  // Whether the voice with this id still plays (or is held by the pause).
  bool IsPlaying(std::uint32_t voiceId) const;
  int maxVoices() const { return _maxVoices; }

 private:
  struct Voice {
    const MixerSound* sound = nullptr;  // null: free
    std::uint32_t id = 0;
    std::uint64_t order = 0;  // start order: smaller is older
    double position = 0;      // in samples of the sound
    std::uint32_t delay = 0;  // output samples of silence before the sound begins
    float gain = 1, pitch = 1;
  };

  Voice* ChooseSlot(const MixerSound& sound);
  // Adds one voice's block into `out`; frees it when it ends.
  void MixVoice(Voice& v, float* out, int frames, float busGainFrom, float busGainTo, float pitchFactor);

  std::array<Voice, kMaxVoices> _voices{};
  int _maxVoices;
  std::uint64_t _nextOrder = 1;
  float _masterGain = 1;  // reached at the end of the last block
  float _gameBusGain = 1;
  bool _mixedBefore = false;
};

}  // namespace game
