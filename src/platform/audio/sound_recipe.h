#pragma once
// Sound recipes: every effect of the game is a few lines of text in assets/sounds/<Name>.json,
// synthesised into samples when the content loads, so each sound can be rebuilt from the repository
// alone and renders the same samples on every run.
//
//   {"bus": "Game", "volume": 0.8, "voices": 4, "seed": 7,
//    "layers": [{"wave": "Sine", "frequency": 880, "frequencyEnd": 1320, "duration": 0.12,
//                "attack": 0.004, "release": 0.08, "gain": 0.6},
//               {"wave": "Noise", "start": 0.02, "duration": 0.1, "lowpass": 2500, "gain": 0.3}]}
//
// A layer is one oscillator (or noise source) from `start` for `duration` seconds, its frequency
// swept exponentially from `frequency` to `frequencyEnd`, shaped by an attack-decay-sustain-release
// envelope and an optional low-pass filter. Layers add up; the sound lasts until its last layer ends.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/content_errors.h"
#include "platform/core/fields.h"

namespace game {

// Samples per second of every sound and of the mixer's output.
inline constexpr int kAudioSampleRate = 48000;
// The longest sound a recipe may make, in seconds (a typo in a duration must not eat memory).
inline constexpr float kMaxSoundSeconds = 10.0f;

// Which mix a sound plays in: game sounds follow the game's pause and slowed time, UI sounds do not.
enum class SoundBus { Game, Ui };
template <>
struct EnumNames<SoundBus> {
  static constexpr EnumValueName values[] = {{static_cast<int>(SoundBus::Game), "Game"},
                                             {static_cast<int>(SoundBus::Ui), "Ui"}};
};

enum class Waveform { Sine, Square, Triangle, Saw, Noise };
template <>
struct EnumNames<Waveform> {
  static constexpr EnumValueName values[] = {{static_cast<int>(Waveform::Sine), "Sine"},
                                             {static_cast<int>(Waveform::Square), "Square"},
                                             {static_cast<int>(Waveform::Triangle), "Triangle"},
                                             {static_cast<int>(Waveform::Saw), "Saw"},
                                             {static_cast<int>(Waveform::Noise), "Noise"}};
};

// One oscillator of a recipe. Times in seconds, frequencies in Hz.
struct SoundLayer {
  Waveform wave = Waveform::Sine;
  float start = 0;         // when the layer begins
  float duration = 0.1f;   // how long it sounds, envelope included
  float frequency = 440;   // at the start (ignored by Noise)
  float frequencyEnd = 0;  // at the end; 0: no sweep
  float duty = 0.5f;       // Square: the part of a period spent high, 0.05 … 0.95
  float gain = 1;          // 0 … 4
  float attack = 0.005f;   // rise from silence to full
  float decay = 0;         // fall from full to `sustain`
  float sustain = 1;       // level held after the decay, 0 … 1
  float release = 0.03f;   // fall to silence at the layer's end
  float lowpass = 0;       // cut-off of a gentle low-pass filter; 0: none
  float vibratoHz = 0;     // rate of a pitch wobble; 0: none
  float vibratoCents = 0;  // its depth, in hundredths of a semitone

  void Fields(FieldVisitor& v);
};

struct SoundRecipe {
  SoundBus bus = SoundBus::Game;
  float volume = 1;  // 0 … 1, applied to every play of the sound
  int voices = 4;    // most copies playing at once; a new one replaces the oldest
  int seed = 1;      // of the noise layers
  std::vector<SoundLayer> layers;

  void Fields(FieldVisitor& v);
};

// A loaded sound: its samples at kAudioSampleRate, mono, in -1 … 1, and how it plays. Immutable
// once loaded; the mixer thread reads the samples while the sound lives.
struct Sound {
  std::string name;
  SoundBus bus = SoundBus::Game;
  float volume = 1;
  int voices = 4;
  std::shared_ptr<const std::vector<float>> samples;
};

// Reports each out-of-range value of `recipe` (read from `pointer` of the context's file) as a
// content error; true when there was none.
bool ValidateSoundRecipe(const SoundRecipe& recipe, std::string_view pointer, AssetLoadContext& context);

// The samples of a valid recipe. The same recipe gives the same samples on every call.
std::vector<float> RenderSoundRecipe(const SoundRecipe& recipe);

// The loader of the "sound" asset kind (assets/sounds/, one per file): reads, checks and renders a
// recipe; null (with the errors reported) when it is not valid.
std::unique_ptr<Sound> LoadSound(const Json& definition, const std::string& name, const std::string& pointer,
                                 AssetLoadContext& context);

}  // namespace game
