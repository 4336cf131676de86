#pragma once
// SdlAudioDevice: SDL's default output device, pulling mono float blocks from a callback on SDL's
// audio thread. Nothing of SDL leaks out of this pair of files.

#include <cstdint>
#include <string>

namespace game {

class SdlAudioDevice {
 public:
  // Called on SDL's audio thread: fill `out` with `frames` mono samples in -1 … 1.
  using Pull = void (*)(void* user, float* out, int frames);

  SdlAudioDevice() = default;
  ~SdlAudioDevice() { Close(); }
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // Opens the device at `sampleRate` Hz with blocks of about `blockFrames` samples and starts it;
  // false with `error` set when there is no device. SDL converts to the device's own format.
  bool Open(int sampleRate, int blockFrames, Pull pull, void* user, std::string& error);
  // Stops the callback (it has returned when this does) and closes the device.
  void Close();
  // Frees what SDL keeps for the calling thread (its error text): a thread SDL did not start calls
  // it before it ends, after its last SDL call.
  static void ReleaseThreadState();
  // Holds or resumes the output (the app in the background).
  void SetPaused(bool paused);
  bool isOpen() const { return _device != 0; }
  // The driver SDL chose ("alsa", "pulseaudio", "dummy", ...).
  const std::string& driver() const { return _driver; }
  // Samples per block the device asks for.
  int blockFrames() const { return _blockFrames; }

 private:
  Pull _pull = nullptr;
  void* _user = nullptr;
  std::uint32_t _device = 0;
  bool _subsystemUp = false;
  std::string _driver;
  int _blockFrames = 0;
};

}  // namespace game
