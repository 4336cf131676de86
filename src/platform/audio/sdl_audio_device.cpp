/*
 * Owns one SDL audio device and forwards its byte-based callback to a pull function that counts in
 * float frames. How far Open got is kept in _subsystemUp and _device, so Close undoes just that
 * much and may be called twice.
 */
#include "platform/audio/sdl_audio_device.h"

#include <SDL.h>

namespace game {
bool SdlAudioDevice::Open(int sampleRate, int blockFrames, Pull pull, void* user, std::string& error) {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  _subsystemUp = true;
  _pull = pull;
  _user = user;
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(blockFrames);
  want.callback = [](void* self, Uint8* stream, int bytes) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    // One channel of floats takes 4 bytes a frame, so a stream of 2048 bytes is 512 frames.
    device->_pull(device->_user, reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
  };
  want.userdata = this;
  SDL_AudioSpec have{};
  // No format changes allowed: SDL converts our mono float to whatever the hardware wants.
  _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (_device == 0) {
    // Copied before Close, whose SDL calls could replace the text.
    error = SDL_GetError();
    Close();
    return false;
  }
  _driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
  _blockFrames = have.samples;
  // SDL opens a device paused; the callback starts only here.
  SDL_PauseAudioDevice(_device, 0);
  return true;
}

void SdlAudioDevice::Close() {
  if (_device != 0) SDL_CloseAudioDevice(_device);
  _device = 0;
  if (_subsystemUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  _subsystemUp = false;
}

void SdlAudioDevice::ReleaseThreadState() { SDL_TLSCleanup(); }

void SdlAudioDevice::SetPaused(bool paused) {
  if (_device != 0) SDL_PauseAudioDevice(_device, paused ? 1 : 0);
}

}  // namespace game
