/*
 * Plays named sounds for a world by passing commands from the game thread to whichever thread
 * mixes. Find or Add gives a sound a slot, Play turns the slot into a Start command in the ring,
 * and Mix drains the ring before it asks the mixer for a block. The device callback calls Mix in
 * Device mode; EndFrame calls it when recording. Volume, mute, pause and pitch bypass the ring as
 * atomics read once a block. Recording starts only after a background opening has ended and the
 * device is closed, so the ring keeps a single reader.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <fstream>

#include "platform/assets/assets.h"
#include "platform/audio/wav_file.h"
#include "platform/core/log.h"

namespace game {
namespace {

// About 10 ms at 48 kHz: short enough that a sound starts within a frame of its event.
constexpr int kDeviceBlockFrames = 512;

}  // namespace

// The slots live in an array of fixed size, not a growing vector, because ring commands and mixer
// voices keep pointers to a slot's mix.
Audio::Audio(World& world)
    : _world(world), _sounds(std::make_unique<SoundSlot[]>(kMaxSounds)), _ring(std::make_unique<Command[]>(kRingSize)) {
  _byName.reserve(kMaxSounds);
  world.AddPhaseHook(Phase::EndOfFrame, [this] { EndFrame(); });
}

// Members are destroyed in reverse order, the ring and the sounds before the device, so the
// callback must be stopped here while they still exist. The wait comes first because the opening
// thread may still be writing to _device.
Audio::~Audio() {
  AbandonOpening();
  _device.Close();
}

// ---------------------------------------------------------------- starting

bool Audio::OpenDevice() {
  if (_opening.valid()) return FinishOpening();
  _device.Close();
  return TakeDevice(OpenSdlDevice());
}

void Audio::OpenDeviceInBackground() {
#ifdef __EMSCRIPTEN__
  // A browser build has no threads of its own; its SDL opens a web audio context at once.
  OpenDevice();
#else
  if (_opening.valid()) return;
  _device.Close();
  _mode = Mode::Off;
  _opening = std::async(std::launch::async, [this] {
    std::string error = OpenSdlDevice();
    SdlAudioDevice::ReleaseThreadState();
    return error;
  });
#endif
}

std::string Audio::OpenSdlDevice() {
  std::string error;
  if (_device.Open(kAudioSampleRate, kDeviceBlockFrames, &Audio::PullFromDevice, this, error)) return {};
  return error.empty() ? std::string("unknown error") : error;
}

bool Audio::FinishOpening() { return _opening.valid() ? TakeDevice(_opening.get()) : _mode == Mode::Device; }

bool Audio::TakeDevice(const std::string& error) {
  if (!error.empty()) {
    TurnOff("no audio device: " + error);
    return false;
  }
  _mode = Mode::Device;
  // Open starts the device running, and SetSuspended only stores its flag during an opening, so
  // the request takes effect here.
  if (_suspended) _device.SetPaused(true);
  Log::InfoF("Audio: {} device, {} Hz, {}-sample blocks", _device.driver(), kAudioSampleRate, _device.blockFrames());
  _announced = true;
  return true;
}

void Audio::AbandonOpening() {
  if (_opening.valid()) _opening.wait();
  _opening = {};
}

void Audio::StartRecording() {
  AbandonOpening();
  // Closing the device ends its callback, after which the game thread can take over as the ring's
  // reader.
  _device.Close();
  _mode = Mode::Recording;
  _recording.clear();
  _plays.clear();
  _recordedSeconds = 0;
  if (!_announced) Log::Info("Audio: recording, no device");
  _announced = true;
}

void Audio::TurnOff(std::string_view reason) {
  AbandonOpening();
  _device.Close();
  _mode = Mode::Off;
  if (!_announced) Log::Info("Audio: off (" + std::string(reason) + ")");
  _announced = true;
}

// ---------------------------------------------------------------- sounds

SoundId Audio::Add(const Sound& sound) {
  // A negative entry marks a name looked up in vain; it falls through here and is overwritten with
  // the new index below.
  if (auto it = _byName.find(std::string_view(sound.name)); it != _byName.end() && it->second >= 0)
    return SoundId{it->second};
  if (_soundCount >= kMaxSounds || !sound.samples || sound.samples->empty()) {
    Log::Error("Audio: cannot add the sound \"" + sound.name + "\"");
    return {};
  }
  SoundSlot& slot = _sounds[static_cast<std::size_t>(_soundCount)];
  slot.samples = sound.samples;
  slot.volume = sound.volume;
  slot.name = sound.name;
  slot.mix =
      MixerSound{slot.samples->data(), static_cast<std::uint32_t>(slot.samples->size()), sound.bus, sound.voices};
  _byName[sound.name] = _soundCount;
  return SoundId{_soundCount++};
}

SoundId Audio::Find(std::string_view name, bool reportMissing) {
  if (auto it = _byName.find(name); it != _byName.end()) {
    if (it->second < 0 && reportMissing && it->second == kMissingUnreported) {
      Log::Error("Audio: no sound named \"" + std::string(name) + "\"");
      it->second = kMissingReported;
    }
    return SoundId{it->second};
  }
  if (const Sound* sound = Assets::Get().Find<Sound>("sound", name)) return Add(*sound);
  if (reportMissing) Log::Error("Audio: no sound named \"" + std::string(name) + "\"");
  _byName.emplace(std::string(name), reportMissing ? kMissingReported : kMissingUnreported);
  return {};
}

SoundVoice Audio::Play(SoundId sound, float volume, float pitch, float delaySeconds) {
  if (_mode == Mode::Off || !sound || sound.index >= _soundCount) return {};
  const SoundSlot& slot = _sounds[static_cast<std::size_t>(sound.index)];
  const std::uint32_t id = _nextVoiceId;
  // Zero means no voice, so the counter wraps from UINT32_MAX to 1.
  _nextVoiceId = _nextVoiceId == UINT32_MAX ? 1 : _nextVoiceId + 1;
  const float gain = std::clamp(volume, 0.0f, 1.0f) * slot.volume;
  const auto delay = static_cast<std::uint32_t>(std::clamp(delaySeconds, 0.0f, 10.0f) * kAudioSampleRate);
  if (!Post({Command::Kind::Start, id, &slot.mix, gain, pitch, delay})) return {};
  // The next Mix drains the Start command, and its block begins at the present end of the
  // recording, so that size plus the delay is the first sample.
  if (_mode == Mode::Recording)
    _plays.push_back({_world.time.frameCount, _recording.size() + delay, slot.name, gain, pitch});
  return SoundVoice{id};
}

void Audio::Stop(SoundVoice voice) {
  if (_mode != Mode::Off && voice) Post({Command::Kind::Stop, voice.id, nullptr, 0, 0, 0});
}

void Audio::StopAll() {
  if (_mode != Mode::Off) Post({Command::Kind::StopAll, 0, nullptr, 0, 0, 0});
}

// ---------------------------------------------------------------- settings

void Audio::SetMasterVolume(float volume) { _masterVolume.store(std::clamp(volume, 0.0f, 1.0f)); }

void Audio::SetMuted(bool muted) { _muted.store(muted); }

void Audio::SetPaused(bool paused) {
  _paused = paused;
  FollowGameTime();
}

void Audio::SetSuspended(bool suspended) {
  _suspended = suspended;
  if (!_opening.valid()) _device.SetPaused(suspended);
}

void Audio::FollowGameTime() {
  const float scale = _world.time.timeScale;
  _gamePaused.store(_paused || !(scale > 0));
  // With time stopped the last pitch stays, so the block that fades game sounds out does not
  // change pitch. A scale of 0.2 with exponent 0.3 gives about 0.62.
  if (scale > 0) {
    const float pitch = timePitchExponent > 0 ? std::pow(scale, timePitchExponent) : 1.0f;
    _gamePitch.store(std::clamp(pitch, 0.25f, 4.0f));
  }
}

// ---------------------------------------------------------------- the command ring

bool Audio::Post(const Command& command) {
  const std::uint32_t head = _ringHead.load(std::memory_order_relaxed);
  // The counters run freely and wrap; unsigned subtraction still gives the fill, as head 3 minus
  // tail 4294967295 is 4. Slots stay in sequence across the wrap because 2^32 is a multiple of
  // 512.
  if (head - _ringTail.load(std::memory_order_acquire) >= kRingSize) {
    ++_droppedPlays;
    return false;
  }
  _ring[head % kRingSize] = command;
  // Release publishes the slot's contents with the new head: a reader that sees head + 1 also sees
  // the whole command.
  _ringHead.store(head + 1, std::memory_order_release);
  return true;
}

void Audio::DrainCommands() {
  const std::uint32_t head = _ringHead.load(std::memory_order_acquire);
  std::uint32_t tail = _ringTail.load(std::memory_order_relaxed);
  for (; tail != head; ++tail) {
    const Command& c = _ring[tail % kRingSize];
    switch (c.kind) {
      case Command::Kind::Start:
        _mixer.Start(*c.sound, c.voiceId, c.gain, c.pitch, c.delayFrames);
        break;
      case Command::Kind::Stop:
        _mixer.Stop(c.voiceId);
        break;
      case Command::Kind::StopAll:
        _mixer.StopAll();
        break;
    }
  }
  _ringTail.store(tail, std::memory_order_release);
}

// ---------------------------------------------------------------- mixing

void Audio::Mix(float* out, int frames) {
  DrainCommands();
  MixSettings settings;
  settings.masterGain = _muted.load(std::memory_order_relaxed) ? 0.0f : _masterVolume.load(std::memory_order_relaxed);
  settings.gamePaused = _gamePaused.load(std::memory_order_relaxed);
  settings.gamePitch = _gamePitch.load(std::memory_order_relaxed);
  _mixer.Mix(out, frames, settings);
  _mixedSamples.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_relaxed);
}

void Audio::PullFromDevice(void* self, float* out, int frames) { static_cast<Audio*>(self)->Mix(out, frames); }

void Audio::MixNow(float* out, int frames) {
  assert(_mode != Mode::Device && "the device's thread mixes");
  if (_mode == Mode::Device) return;
  Mix(out, frames);
}

void Audio::EndFrame() {
  // A zero wait only asks whether the opening has ended, so get() in FinishOpening does not hold
  // up the frame.
  if (_opening.valid() && _opening.wait_for(std::chrono::seconds(0)) == std::future_status::ready) FinishOpening();
  // Before mixing, so the block recorded for this frame uses its own pause and time scale.
  FollowGameTime();
  if (_mode != Mode::Recording) return;
  // Whole samples of the real time recorded so far: frames of 1/60 s get 800 each.
  _recordedSeconds += _world.time.unscaledDeltaTime;
  // Rounding the running total instead of each frame keeps errors from adding up: at 1/144 s the
  // totals are 333, 667 and 1000, so frames get 333, 334 and 333 samples.
  const auto target = static_cast<std::size_t>(std::llround(_recordedSeconds * kAudioSampleRate));
  const std::size_t start = _recording.size();
  if (target <= start) return;
  _recording.resize(target);
  Mix(_recording.data() + start, static_cast<int>(target - start));
}

bool Audio::WriteRecording(const std::filesystem::path& path) const {
  std::string error;
  if (!WriteWav(path, _recording, kAudioSampleRate, error)) {
    Log::Error("Audio: " + error);
    return false;
  }
  // The volume column holds the gain sent to the mixer, the sound's own volume included.
  std::string cues = "# frame first_sample seconds sound volume pitch\n";
  for (const RecordedPlay& p : _plays)
    cues += fmt::format("{} {} {:.3f} {} {:.2f} {:.3f}\n", p.frame, p.firstSample,
                        static_cast<double>(p.firstSample) / kAudioSampleRate, p.sound, p.volume, p.pitch);
  const std::filesystem::path cuePath = path.string() + ".cues.txt";
  std::ofstream(cuePath) << cues;
  Log::InfoF("Audio: wrote {} ({:.2f} s, {} sounds; cue sheet {})", path.string(),
             static_cast<double>(_recording.size()) / kAudioSampleRate, _plays.size(), cuePath.string());
  return true;
}

}  // namespace game
