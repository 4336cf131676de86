#pragma once
// Small helpers of the audio tests: sounds built from recipe text, and measures of mixed samples.

#include <cmath>
#include <span>
#include <string>

#include "platform/assets/assets.h"
#include "platform/assets/content_errors.h"
#include "platform/audio/sound_recipe.h"

namespace game::test {

// A sound loaded from recipe JSON as the content loader would; an empty sound when it has errors.
inline Sound SoundFromRecipe(const std::string& name, const char* json) {
  Assets assets;
  ContentErrors errors;
  AssetLoadContext context(assets, errors, "sounds/" + name + ".json");
  auto sound = LoadSound(Json::parse(json), name, "", context);
  return sound ? *sound : Sound{};
}

// A plain tone: `seconds` of a sine at `hz`, no envelope to speak of.
inline Sound Tone(const std::string& name, float hz, float seconds, SoundBus bus = SoundBus::Game, int voices = 4) {
  SoundRecipe recipe;
  recipe.bus = bus;
  recipe.voices = voices;
  SoundLayer layer;
  layer.frequency = hz;
  layer.duration = seconds;
  layer.attack = 0.001f;
  layer.release = 0.001f;
  recipe.layers.push_back(layer);
  Sound s;
  s.name = name;
  s.bus = bus;
  s.voices = voices;
  s.samples = std::make_shared<const std::vector<float>>(RenderSoundRecipe(recipe));
  return s;
}

// Root mean square of `samples`; 0 for none.
inline double Rms(std::span<const float> samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

// The frequency of a clean tone, from its rising zero crossings, in Hz.
inline double ZeroCrossingHz(std::span<const float> samples) {
  int crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) crossings += samples[i - 1] < 0 && samples[i] >= 0;
  return crossings * static_cast<double>(kAudioSampleRate) / static_cast<double>(samples.size());
}

}  // namespace game::test
