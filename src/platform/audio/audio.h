#pragma once
// Audio: the world's sound service. Game code plays sounds by name or by a SoundId found once:
//
//   Audio& audio = world.GetService<Audio>();
//   const SoundId hit = audio.Find("SwordHit");   // once, at load
//   audio.Play(hit, 0.8f);                        // any frame: no allocation, no lock, a few µs
//
// Three ways to run, chosen once by the app:
//   Device     SDL's audio device; a mixer of our own runs on SDL's audio thread. The game thread
//              only posts commands into a fixed ring, so a frame never waits on the sound card.
//   Recording  no device: at the end of each frame the game thread mixes that frame's real time of
//              samples and keeps them (off-screen runs with --audio-out). Deterministic.
//   Off        no device, or headless: one log line at the start, and every call does nothing.
// A world's service starts Off and silent (tests and tools never open a device by accident).
//
// Game sounds follow the game: they hold while it is paused (Audio::SetPaused, or game time standing
// still) and their pitch drops while time runs slow (the slow-motion feel of aiming). UI sounds keep
// their pitch and play through the pause. Which bus a sound is on comes from its recipe.
//
// Main thread only, except the mixing itself.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/audio/sound_recipe.h"
#include "platform/scene/world.h"

namespace game {

// A loaded sound of the service; found once by name, then played by value.
struct SoundId {
  int index = -1;
  explicit operator bool() const { return index >= 0; }
};

// One play of a sound, for Stop; a voice that has ended (or was replaced) is ignored.
struct SoundVoice {
  std::uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class Audio : public WorldService {
 public:
  enum class Mode { Off, Device, Recording };
  // The most sounds the service can know; a game has a few dozen.
  static constexpr int kMaxSounds = 256;
  // The most voices mixed at once.
  static constexpr int kMaxVoices = 16;

  explicit Audio(World& world);
  ~Audio() override;

  // --- starting (once, by the app) ---
  // Opens SDL's default output device. Without one, logs "Audio: off (no audio device: <why>)",
  // stays Off and returns false.
  bool OpenDevice();
  // Opens the device as OpenDevice does, but on another thread: finding it can take a tenth of a
  // second (SDL probes for a sound server, then for cards), which the start spends on the window
  // and the renderer instead. The service stays Off until the end of the first frame after the
  // device is open; sounds played before then are not heard. Call it after SDL's video is up (SDL
  // reads its hints while it opens). A browser build, without threads, opens it at once.
  void OpenDeviceInBackground();
  // Waits for the device OpenDeviceInBackground is opening, if any, and takes it; true when a
  // device is open. SDL must not shut down while a device opens: its app waits here first.
  bool WaitForDevice() { return FinishOpening(); }
  // Mixes on the game thread at the end of each frame and keeps the samples (see recording()).
  void StartRecording();
  // Stays silent: logs "Audio: off (<reason>)" once.
  void TurnOff(std::string_view reason);
  Mode mode() const { return _mode; }

  // --- sounds ---
  // The sound named `name` (the "sound" assets of Assets::Get(), or one added here). Unknown:
  // logs "Audio: no sound named \"<name>\"" the first time (unless `reportMissing` is false) and
  // returns none.
  SoundId Find(std::string_view name, bool reportMissing = true);
  // Adds a sound built in code (tests, tools); it replaces nothing: a taken name returns the old one.
  SoundId Add(const Sound& sound);
  // A loaded sound asset (a "sound:Name" field), added on first use.
  SoundId Find(const Sound& sound) { return Add(sound); }
  // Starts `sound` at `volume` (0 … 1, times the sound's own volume) and `pitch` (1: as made; 2: an
  // octave up and half as long), `delaySeconds` of real time from now (a run of coins rings one
  // after another). Returns none when nothing will play (Off, no such sound).
  SoundVoice Play(SoundId sound, float volume = 1, float pitch = 1, float delaySeconds = 0);
  SoundVoice Play(std::string_view name, float volume = 1, float pitch = 1, float delaySeconds = 0) {
    return Play(Find(name), volume, pitch, delaySeconds);
  }
  void Stop(SoundVoice voice);
  void StopAll();

  // --- settings ---
  // Overall volume, 0 … 1 (default 1).
  void SetMasterVolume(float volume);
  float masterVolume() const { return _masterVolume.load(std::memory_order_relaxed); }
  // Silences everything at once (the sound setting); playing voices go on unheard.
  void SetMuted(bool muted);
  bool muted() const { return _muted.load(std::memory_order_relaxed); }
  // Holds game sounds where they are (the game's pause); UI sounds still play.
  void SetPaused(bool paused);
  bool paused() const { return _paused; }
  // Stops all output while the app is in the background, and resumes it.
  void SetSuspended(bool suspended);
  // How much slowed time lowers the pitch of game sounds: pitch = timeScale ^ exponent, so at the
  // default 0.3 a fifth of the speed sounds about eight semitones lower; 0 keeps the pitch.
  float timePitchExponent = 0.3f;
  // The pitch factor game sounds play at now.
  float gamePitch() const { return _gamePitch.load(std::memory_order_relaxed); }

  // --- recording ---
  // Every sample mixed since StartRecording, mono at kAudioSampleRate; a frame stepped with
  // `realDelta` adds realDelta × kAudioSampleRate samples, so at 1/60 s frame N (counting from 1)
  // starts at sample (N - 1) × 800.
  const std::vector<float>& recording() const { return _recording; }
  // One play while recording: which sound, in which frame, and where its samples begin.
  struct RecordedPlay {
    std::int64_t frame;       // World frame count when Play was called (1 = the first frame)
    std::size_t firstSample;  // in recording()
    std::string sound;
    float volume, pitch;
  };
  // Every play since StartRecording, in order (a cue sheet of the recording).
  const std::vector<RecordedPlay>& plays() const { return _plays; }
  // Writes recording() as a 16-bit WAV, and its cue sheet as "<path>.cues.txt" (one line a play:
  // frame, first sample, seconds, sound, volume, pitch); false with one error logged when it cannot.
  bool WriteRecording(const std::filesystem::path& path) const;

  // --- for tests and benchmarks ---
  // Samples the device (or the recording) has pulled so far.
  std::uint64_t mixedSamples() const { return _mixedSamples.load(std::memory_order_relaxed); }
  // Plays that found no room in the command ring (the mixer fell far behind).
  std::uint64_t droppedPlays() const { return _droppedPlays; }
  // Mixes `frames` samples now on this thread, applying the posted commands (Recording and Off
  // worlds in tests; never while a device is open).
  void MixNow(float* out, int frames);

 private:
  struct Command {
    enum class Kind : std::uint8_t { Start, Stop, StopAll } kind;
    std::uint32_t voiceId;
    const MixerSound* sound;
    float gain, pitch;
    std::uint32_t delayFrames;
  };
  // A fixed ring of commands, one writer (the game thread) and one reader (the mixing thread).
  static constexpr std::uint32_t kRingSize = 512;
  struct SoundSlot {
    MixerSound mix;
    std::shared_ptr<const std::vector<float>> samples;  // keeps mix.samples alive
    float volume = 1;
    std::string name;
  };
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  bool Post(const Command& command);
  void DrainCommands();
  static void PullFromDevice(void* self, float* out, int frames);
  void Mix(float* out, int frames);
  void EndFrame();
  void FollowGameTime();
  // Opens _device on the calling thread; the error, or empty when it opened.
  std::string OpenSdlDevice();
  // Waits for OpenDeviceInBackground's thread, if any, and takes its device; true when it opened.
  bool FinishOpening();
  // Waits for OpenDeviceInBackground's thread, if any, and leaves its device to be closed.
  void AbandonOpening();
  // Turns the device on (no error) or the service off, with the start's one log line.
  bool TakeDevice(const std::string& error);

  World& _world;
  Mode _mode = Mode::Off;
  bool _announced = false;  // the one "Audio: ..." line is written
  Mixer _mixer{kMaxVoices};
  SdlAudioDevice _device;
  std::future<std::string> _opening;  // OpenDeviceInBackground's: empty when the device opened
  bool _suspended = false;            // asked for while the device was opening
  std::unique_ptr<SoundSlot[]> _sounds;
  int _soundCount = 0;
  // Missing names map to one of these, so each is reported at most once.
  static constexpr int kMissingReported = -1, kMissingUnreported = -2;
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> _byName;

  std::unique_ptr<Command[]> _ring;
  std::atomic<std::uint32_t> _ringHead{0};  // next to write (game thread)
  std::atomic<std::uint32_t> _ringTail{0};  // next to read (mixing thread)
  std::uint32_t _nextVoiceId = 1;
  std::uint64_t _droppedPlays = 0;

  std::atomic<float> _masterVolume{1};
  std::atomic<bool> _muted{false};
  std::atomic<bool> _gamePaused{false};  // the pause or stopped game time
  std::atomic<float> _gamePitch{1};
  bool _paused = false;
  std::atomic<std::uint64_t> _mixedSamples{0};

  std::vector<float> _recording;
  std::vector<RecordedPlay> _plays;
  double _recordedSeconds = 0;
};

}  // namespace game
