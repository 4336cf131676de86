/*
 * Turns the JSON definition of a sound into finished mono samples. LoadSound reads the fields, has
 * ValidateSoundRecipe report the values out of range, and only then lets RenderSoundRecipe mix the
 * layers. Rendering does not repeat the checks: it divides by a layer's duration and takes the
 * logarithm of a frequency ratio, so it needs a recipe that passed validation. Oscillator phase,
 * filter and noise state are local to one layer's rendering, which makes the result depend on the
 * recipe alone.
 */
#include "platform/audio/sound_recipe.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/assets/field_reader.h"

namespace game {

void SoundLayer::Fields(FieldVisitor& v) {
  v("wave", wave);
  v("start", start);
  v("duration", duration);
  v("frequency", frequency);
  v("frequencyEnd", frequencyEnd);
  v("duty", duty);
  v("gain", gain);
  v("attack", attack);
  v("decay", decay);
  v("sustain", sustain);
  v("release", release);
  v("lowpass", lowpass);
  v("vibratoHz", vibratoHz);
  v("vibratoCents", vibratoCents);
}

void SoundRecipe::Fields(FieldVisitor& v) {
  v("bus", bus);
  v("volume", volume);
  v("voices", voices);
  v("seed", seed);
  v("layers", layers);
}

namespace {

constexpr float kMaxFrequency = 20000;  // below half the sample rate, so nothing folds back
constexpr int kMaxVoicesPerSound = 16;

// The number as the file wrote it: a float widened to a double prints 1e30 as 1.0000000150474662e+30.
Json AsWritten(float v) { return Json(std::strtod(fmt::format("{}", v).c_str(), nullptr)); }
Json AsWritten(int v) { return Json(v); }

// One range check: reports "expected <what>, got <value>" at `pointer`/`field` when `ok` is false.
struct Checker {
  AssetLoadContext& context;
  // Goes from true to false at the first failed check and is never set back, so one Checker can be
  // passed through all layers.
  bool valid = true;
  template <class V>
  void operator()(bool ok, std::string_view pointer, std::string_view field, std::string_view what, V value) {
    if (ok) return;
    context.Expected(JsonPointerAppend(pointer, field), what, AsWritten(value));
    valid = false;
  }
};

// The float conditions state what is allowed rather than what is forbidden, so a NaN, which fails
// every comparison, is reported too.
void ValidateLayer(const SoundLayer& l, std::string_view at, Checker& check) {
  const bool startOk = l.start >= 0 && l.start <= kMaxSoundSeconds;
  check(startOk, at, "start", "a start from 0 to 10 seconds", l.start);
  check(l.duration > 0, at, "duration", "a duration above 0 seconds", l.duration);
  // Only a start in range leaves the duration to blame for a late end.
  if (startOk)
    check(l.start + l.duration <= kMaxSoundSeconds, at, "duration", "a layer ending within 10 seconds", l.duration);
  if (l.wave != Waveform::Noise)
    check(l.frequency > 0 && l.frequency <= kMaxFrequency, at, "frequency", "a frequency in (0, 20000] Hz",
          l.frequency);
  check(l.frequencyEnd == 0 || (l.frequencyEnd > 0 && l.frequencyEnd <= kMaxFrequency), at, "frequencyEnd",
        "0 (no sweep) or a frequency in (0, 20000] Hz", l.frequencyEnd);
  check(l.duty >= 0.05f && l.duty <= 0.95f, at, "duty", "a duty in [0.05, 0.95]", l.duty);
  check(l.gain >= 0 && l.gain <= 4, at, "gain", "a gain in [0, 4]", l.gain);
  // Attack, decay and release have no upper limit against the duration; Envelope copes with stages
  // that overlap or are cut short.
  check(l.attack >= 0, at, "attack", "an attack of 0 seconds or more", l.attack);
  check(l.decay >= 0, at, "decay", "a decay of 0 seconds or more", l.decay);
  check(l.sustain >= 0 && l.sustain <= 1, at, "sustain", "a sustain level in [0, 1]", l.sustain);
  check(l.release >= 0, at, "release", "a release of 0 seconds or more", l.release);
  check(l.lowpass == 0 || (l.lowpass > 0 && l.lowpass <= kMaxFrequency), at, "lowpass",
        "0 (none) or a cut-off in (0, 20000] Hz", l.lowpass);
  check(l.vibratoHz >= 0 && l.vibratoHz <= 50, at, "vibratoHz", "a vibrato rate in [0, 50] Hz", l.vibratoHz);
  check(l.vibratoCents >= 0 && l.vibratoCents <= 1200, at, "vibratoCents", "a vibrato depth in [0, 1200] cents",
        l.vibratoCents);
}

// The band-limiting correction of a hard edge at phase 0 (polynomial step), so square and saw
// waves do not alias into a hiss at high pitches.
double PolyBlep(double phase, double step) {
  // Rounds off a jump from -1 to 1 within one sample on either side of it. With step 0.1, phase
  // 0.05 gives t = 0.5 and -0.25, phase 0.95 gives t = -0.5 and +0.25. The caller keeps step at
  // 0.5 or less, so the two ranges never overlap.
  if (phase < step) {
    const double t = phase / step;
    return t + t - t * t - 1;
  }
  if (phase > 1 - step) {
    const double t = (phase - 1) / step;
    return t * t + t + t + 1;
  }
  return 0;
}

// The envelope's level `t` seconds into a layer.
double Envelope(const SoundLayer& l, double t) {
  // A stage of zero length is skipped by its strict comparison, so its division never runs.
  double level = l.sustain;
  if (t < l.attack)
    level = t / l.attack;
  else if (t < l.attack + l.decay)
    level = 1 - (1 - l.sustain) * (t - l.attack) / l.decay;
  // The release scales whatever level was reached, even in mid-attack. With duration 0.1, release
  // 0.03 and sustain 0.5, at t = 0.085 half of the release is left, so the level is 0.25.
  const double left = l.duration - t;
  if (left < l.release) level *= std::max(0.0, left / l.release);
  return level;
}

// A small fixed generator (xorshift32): the same seed gives the same noise on every machine.
struct NoiseSource {
  std::uint32_t state;
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The state runs from 1 to 4294967295, which this maps to about -1 … 1.
    return static_cast<double>(state) / 2147483647.5 - 1.0;
  }
};

void RenderLayer(const SoundLayer& l, std::uint32_t noiseSeed, std::vector<float>& out) {
  const auto first = static_cast<std::size_t>(std::llround(l.start * kAudioSampleRate));
  const auto count = static_cast<std::size_t>(std::llround(l.duration * kAudioSampleRate));
  // The sweep is linear in the logarithm of the frequency: 880 to 1320 Hz passes about 1078 Hz
  // halfway, the geometric mean. Zero keeps the frequency constant.
  const double sweep = l.frequencyEnd > 0 ? std::log(static_cast<double>(l.frequencyEnd) / l.frequency) : 0.0;
  // Coefficient of a one-pole filter: each sample moves the output this fraction of the way to the
  // input. 2500 Hz gives about 0.28; 1 passes the input unchanged.
  const double lowpassCoeff = l.lowpass > 0 ? 1 - std::exp(-2 * std::numbers::pi * l.lowpass / kAudioSampleRate) : 1;
  // Xorshift never leaves state 0, so a zero seed is replaced.
  NoiseSource noise{noiseSeed ? noiseSeed : 0x6D2B79F5u};
  double phase = 0, filtered = 0;
  for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kAudioSampleRate;
    double frequency = l.frequency * std::exp(sweep * t / l.duration);
    // 1200 cents are one octave, so a depth of 1200 swings between half and double the frequency.
    if (l.vibratoHz > 0)
      frequency *= std::exp2(l.vibratoCents / 1200.0 * std::sin(2 * std::numbers::pi * l.vibratoHz * t));
    // Periods advanced per sample. Vibrato can lift 20000 Hz to 40000 Hz, a step of 0.83, hence
    // the cap at half a period.
    const double step = std::min(0.5, frequency / kAudioSampleRate);
    double x = 0;
    switch (l.wave) {
      case Waveform::Sine:
        x = std::sin(2 * std::numbers::pi * phase);
        break;
      case Waveform::Square:
        // Two edges need correcting: the rise at phase 0 and the fall at `duty`. The second call
        // shifts the phase so that the fall lands on 0: with duty 0.25, phase 0.25 becomes
        // fmod(1.0, 1.0) = 0.
        x = (phase < l.duty ? 1.0 : -1.0) + PolyBlep(phase, step) - PolyBlep(std::fmod(phase + 1 - l.duty, 1.0), step);
        break;
      case Waveform::Triangle:
        // Runs from 1 at phase 0 down to -1 at 0.5 and back; without a jump it needs no
        // correction.
        x = 4 * std::abs(phase - 0.5) - 1;
        break;
      case Waveform::Saw:
        // The saw drops from 1 to -1 at the wrap, the opposite of the edge PolyBlep describes, so
        // the correction is subtracted.
        x = 2 * phase - 1 - PolyBlep(phase, step);
        break;
      case Waveform::Noise:
        x = noise.Next();
        break;
    }
    // Accumulating the phase, rather than computing it from t, keeps the wave continuous while the
    // frequency changes. As step is at most 0.5, one subtraction is enough to wrap it.
    phase += step;
    if (phase >= 1) phase -= 1;
    filtered += lowpassCoeff * (x - filtered);
    out[first + i] += static_cast<float>(filtered * l.gain * Envelope(l, t));
  }
}

}  // namespace

bool ValidateSoundRecipe(const SoundRecipe& recipe, std::string_view pointer, AssetLoadContext& context) {
  Checker check{context};
  check(recipe.volume >= 0 && recipe.volume <= 1, pointer, "volume", "a volume in [0, 1]", recipe.volume);
  check(recipe.voices >= 1 && recipe.voices <= kMaxVoicesPerSound, pointer, "voices", "1 to 16 voices", recipe.voices);
  if (recipe.layers.empty()) {
    context.Error(JsonPointerAppend(pointer, "layers"), "a sound needs at least one layer");
    check.valid = false;
  }
  const std::string layers = JsonPointerAppend(pointer, "layers");
  for (std::size_t i = 0; i < recipe.layers.size(); ++i)
    ValidateLayer(recipe.layers[i], JsonPointerAppend(layers, i), check);
  return check.valid;
}

std::vector<float> RenderSoundRecipe(const SoundRecipe& recipe) {
  // Start and duration are rounded separately, just as RenderLayer does, so the last sample of the
  // longest layer still fits.
  long long length = 0;
  for (const SoundLayer& l : recipe.layers)
    length = std::max(length, std::llround(l.start * kAudioSampleRate) + std::llround(l.duration * kAudioSampleRate));
  std::vector<float> out(static_cast<std::size_t>(length), 0.0f);
  for (std::size_t i = 0; i < recipe.layers.size(); ++i) {
    // Each layer gets its own seed, so two noise layers in a recipe differ: with seed 0 they start
    // from 1 and 2. The unsigned product may wrap, which is well defined.
    const auto seed = static_cast<std::uint32_t>(recipe.seed) * 0x9E3779B9u + static_cast<std::uint32_t>(i + 1);
    RenderLayer(recipe.layers[i], seed, out);
  }
  // Clipped only after all layers are added, since a sum may pass 1 midway and be brought back by
  // a later layer.
  for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
  return out;
}

std::unique_ptr<Sound> LoadSound(const Json& definition, const std::string& name, const std::string& pointer,
                                 AssetLoadContext& context) {
  if (!definition.is_object()) {
    context.Expected(pointer, "a sound recipe {\"layers\": [...]}", definition);
    return nullptr;
  }
  SoundRecipe recipe;
  // The context may already hold errors from elsewhere, so only an increase counts against this
  // recipe.
  const int errorsBefore = context.errorCount();
  ReadFieldsOf(recipe, definition, pointer, context);
  const bool readOk = context.errorCount() == errorsBefore;
  // Checked even after a bad field, which keeps its default, so one run reports every mistake.
  if (!ValidateSoundRecipe(recipe, pointer, context) || !readOk) return nullptr;
  auto sound = std::make_unique<Sound>();
  sound->name = name;
  sound->bus = recipe.bus;
  sound->volume = recipe.volume;
  sound->voices = recipe.voices;
  sound->samples = std::make_shared<const std::vector<float>>(RenderSoundRecipe(recipe));
  return sound;
}

}  // namespace game
