/*
 * Turns the started sounds into one clamped mono block per call. Start puts a sound in a slot
 * picked by ChooseSlot; Mix then adds the voices that may advance through MixVoice, which moves
 * their positions and frees a slot at the end of its samples, and last applies the master gain to
 * the sum. The gains reached at the end of a block are kept as the start of the next, so blocks
 * join without a jump.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace game {

Mixer::Mixer(int maxVoices) : _maxVoices(std::clamp(maxVoices, 1, kMaxVoices)) {}

// Never returns null: with no free slot all are taken, so oldest is set, and a sound at its limit
// has at least one voice of its own.
Mixer::Voice* Mixer::ChooseSlot(const MixerSound& sound) {
  Voice* free = nullptr;
  Voice* oldestSame = nullptr;
  Voice* oldest = nullptr;
  int same = 0;
  for (int i = 0; i < _maxVoices; ++i) {
    Voice& v = _voices[static_cast<std::size_t>(i)];
    if (!v.sound) {
      if (!free) free = &v;
      continue;
    }
    if (!oldest || v.order < oldest->order) oldest = &v;
    if (v.sound == &sound) {
      ++same;
      if (!oldestSame || v.order < oldestSame->order) oldestSame = &v;
    }
  }
  if (same >= std::max(1, sound.voices)) return oldestSame;
  if (free) return free;
  return oldestSame ? oldestSame : oldest;
}

void Mixer::Start(const MixerSound& sound, std::uint32_t voiceId, float gain, float pitch, std::uint32_t delayFrames) {
  // The pitch test is written as a negation so that NaN is refused as well.
  if (!sound.samples || sound.length == 0 || voiceId == 0 || !(pitch > 0)) return;
  Voice* v = ChooseSlot(sound);
  *v = Voice{&sound, voiceId, _nextOrder++, 0.0, delayFrames, std::max(0.0f, gain), std::clamp(pitch, 0.05f, 8.0f)};
}

void Mixer::Stop(std::uint32_t voiceId) {
  for (Voice& v : _voices)
    if (v.sound && v.id == voiceId) v.sound = nullptr;
}

void Mixer::StopAll() {
  for (Voice& v : _voices) v.sound = nullptr;
}

int Mixer::activeVoices() const {
  int n = 0;
  for (const Voice& v : _voices) n += v.sound != nullptr;
  return n;
}

bool Mixer::IsPlaying(std::uint32_t voiceId) const {
  for (const Voice& v : _voices)
    if (v.sound && v.id == voiceId) return true;
  return false;
}

void Mixer::MixVoice(Voice& v, float* out, int frames, float busGainFrom, float busGainTo, float pitchFactor) {
  const float* samples = v.sound->samples;
  // Interpolation reads samples[index + 1], so playing must end before the last sample; a sound of
  // one sample ends at once, unheard.
  const double last = static_cast<double>(v.sound->length - 1);
  const double step = static_cast<double>(v.pitch) * pitchFactor;
  const float rampStep = (busGainTo - busGainFrom) / static_cast<float>(frames);
  // A delayed voice waits out its silence first (the ramp moves on meanwhile).
  const int wait = static_cast<int>(std::min<std::uint32_t>(v.delay, static_cast<std::uint32_t>(frames)));
  v.delay -= static_cast<std::uint32_t>(wait);
  float busGain = busGainFrom + rampStep * static_cast<float>(wait);
  double pos = v.position;
  for (int i = wait; i < frames; ++i) {
    if (pos >= last) {
      v.sound = nullptr;
      return;
    }
    // Linear interpolation between neighbouring samples: cheap, and clean enough for pitches near 1.
    const auto index = static_cast<std::uint32_t>(pos);
    const auto frac = static_cast<float>(pos - index);
    const float s = samples[index] + (samples[index + 1] - samples[index]) * frac;
    out[i] += s * v.gain * busGain;
    busGain += rampStep;
    pos += step;
  }
  v.position = pos;
}

void Mixer::Mix(float* out, int frames, const MixSettings& settings) {
  std::fill(out, out + std::max(frames, 0), 0.0f);
  if (frames <= 0) return;
  const float gameGainTo = settings.gamePaused ? 0.0f : 1.0f;
  if (!_mixedBefore) {
    // The first block starts where the settings are: a game started muted makes no blip.
    _gameBusGain = gameGainTo;
    _masterGain = std::max(0.0f, settings.masterGain);
    _mixedBefore = true;
  }
  const float gameGainFrom = _gameBusGain;
  const float pitch = std::clamp(settings.gamePitch, 0.05f, 8.0f);
  for (int i = 0; i < _maxVoices; ++i) {
    Voice& v = _voices[static_cast<std::size_t>(i)];
    if (!v.sound) continue;
    if (v.sound->bus == SoundBus::Ui) {
      MixVoice(v, out, frames, 1, 1, 1);
    } else if (gameGainFrom > 0 || gameGainTo > 0) {
      // The block in which the pause begins or ends ramps between 1 and 0 and still advances the
      // voices; with both ends at 0 they keep their positions.
      MixVoice(v, out, frames, gameGainFrom, gameGainTo, pitch);
    }  // else held where it is until the pause ends
  }
  _gameBusGain = gameGainTo;

  const float masterTo = std::max(0.0f, settings.masterGain);
  const float masterStep = (masterTo - _masterGain) / static_cast<float>(frames);
  float master = _masterGain;
  for (int i = 0; i < frames; ++i) {
    // Clamping after the master gain lets a sum of 1.5 at gain 0.5 pass as 0.75.
    out[i] = std::clamp(out[i] * master, -1.0f, 1.0f);
    master += masterStep;
  }
  _masterGain = masterTo;
}

}  // namespace game
