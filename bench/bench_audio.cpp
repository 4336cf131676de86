// Costs of sound: what starting a sound costs the game thread (it only posts a command to SDL's
// audio thread, here the dummy driver's; goal under 5 µs and no allocation once the sound is
// loaded), playing by name and through a SoundCues cue, and the mixer's time for 10 ms of audio
// with 16 voices (what the audio thread spends per block).

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/audio/sound_cues.h"
#include "support/alloc_counter.h"

namespace game {
namespace {

using Clock = std::chrono::steady_clock;

Sound MakeSound(const char* name, float seconds, int voices) {
  SoundRecipe recipe;
  recipe.voices = voices;
  SoundLayer tone;
  tone.wave = Waveform::Square;
  tone.frequency = 660;
  tone.frequencyEnd = 990;
  tone.duration = seconds;
  SoundLayer noise;
  noise.wave = Waveform::Noise;
  noise.duration = seconds;
  noise.lowpass = 3000;
  recipe.layers = {tone, noise};
  Sound s;
  s.name = name;
  s.voices = voices;
  s.samples = std::make_shared<const std::vector<float>>(RenderSoundRecipe(recipe));
  return s;
}

// Opens SDL's dummy device, so plays go through the command ring to SDL's audio thread as in the
// game; without it (no SDL audio at all) the service records and the ring is emptied by hand.
void OpenDummyDevice(Audio& audio, benchmark::State& state) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  if (!audio.OpenDevice()) {
    audio.StartRecording();
    state.SetLabel("recording (no dummy device)");
  }
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "");
}

// Timed in batches of 256 plays (the iteration time is a batch's), which fit the command ring;
// between batches the audio thread (or MixNow) empties the ring, untimed.
template <class PlayFn>
void TimePlays(benchmark::State& state, Audio& audio, PlayFn play) {
  constexpr int kBatch = 256;
  std::vector<float> sink(480);
  std::uint64_t allocs = 0, plays = 0;
  double seconds = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::AllocCount();
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(play(i));
    const auto end = Clock::now();
    allocs += bench::AllocCount() - before;
    plays += kBatch;
    const double batchSeconds = std::chrono::duration<double>(end - start).count();
    seconds += batchSeconds;
    state.SetIterationTime(batchSeconds);
    if (audio.mode() == Audio::Mode::Device)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));  // two or more device blocks
    else
      audio.MixNow(sink.data(), static_cast<int>(sink.size()));
  }
  state.counters["ns_per_play"] = 1e9 * seconds / static_cast<double>(plays);
  state.counters["allocs_per_play"] = static_cast<double>(allocs) / static_cast<double>(plays);
  state.counters["dropped"] = static_cast<double>(audio.droppedPlays());
}

// Audio::Play of a loaded sound on the game thread.
void BM_PlaySound(benchmark::State& state) {
  World world;
  Audio& audio = world.GetService<Audio>();
  OpenDummyDevice(audio, state);
  const SoundId hit = audio.Add(MakeSound("Hit", 0.2f, 4));
  TimePlays(state, audio, [&](int i) { return audio.Play(hit, 0.8f, 1.0f + 0.01f * static_cast<float>(i % 8)); });
}
BENCHMARK(BM_PlaySound)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// A play by name (a map lookup first) and through an object's SoundCues (a cue search first).
void BM_PlayByNameAndCue(benchmark::State& state) {
  World world;
  Audio& audio = world.GetService<Audio>();
  OpenDummyDevice(audio, state);
  const Sound sound = MakeSound("Hit", 0.2f, 4);
  audio.Add(sound);
  GameObject& enemy = world.CreateGameObject("Enemy");
  auto& cues = enemy.AddComponent<SoundCues>();
  for (const char* name : {"Throw", "Hurt", "Hit", "Death"})
    cues.cues.push_back({name, AssetRef<Sound>(const_cast<Sound*>(&sound), "Hit"), 1, 1});
  const bool byCue = state.range(0) == 1;
  SoundCues::Play(enemy, "Death");  // the first play resolves the cues' sounds, as Awake would
  TimePlays(state, audio, [&](int) { return byCue ? SoundCues::Play(enemy, "Death") : audio.Play("Hit"); });
  state.SetLabel(byCue ? "SoundCues::Play(object, \"Death\")" : "Audio::Play(\"Hit\")");
}
BENCHMARK(BM_PlayByNameAndCue)->Arg(0)->Arg(1)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// 10 ms (480 samples) of 16 voices, half of them pitched (slow time), voices restarted as they end.
void BM_Mix10msOf16Voices(benchmark::State& state) {
  const Sound sound = MakeSound("Long", 2.0f, 16);
  const MixerSound mix{sound.samples->data(), static_cast<std::uint32_t>(sound.samples->size()), SoundBus::Game, 16};
  Mixer mixer(16);
  std::uint32_t id = 1;
  std::vector<float> out(480);
  MixSettings settings;
  settings.gamePitch = 0.62f;
  const std::uint64_t before = bench::AllocCount();
  for (auto _ : state) {
    while (mixer.activeVoices() < 16) {
      mixer.Start(mix, id, 0.1f, (id % 2) ? 1.0f : 1.3f);
      ++id;
    }
    mixer.Mix(out.data(), static_cast<int>(out.size()), settings);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs"] = static_cast<double>(bench::AllocCount() - before);
}
BENCHMARK(BM_Mix10msOf16Voices)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game
