#pragma once
// SdlInput: turns SDL events into the world's input events. The pointer is the left mouse button or
// the first finger (a second finger is ignored while the first is down); touch coordinates are
// scaled to window pixels and a finger's events say so (InputEvent::touch). Also reports what the
// app loop must act on.

#include <SDL.h>

#include "platform/input/input.h"

namespace game {

class SdlInput {
 public:
  enum class AppEvent { None, Quit, Pause, Resume, Resized };

  // Queues the pointer and key events of `e` into `input`; `pixelSize` is the drawable size of the
  // window (touch positions are fractions of it). Returns what the app loop must act on.
  AppEvent Handle(const SDL_Event& e, Input& input, Vec2 pixelSize, Vec2 windowSize);

 private:
  // The steps of Handle, by kind of event.
  AppEvent HandleApp(const SDL_Event& e, Input& input);
  AppEvent HandleWindow(const SDL_WindowEvent& e, Input& input);
  void HandleMouse(const SDL_Event& e, Input& input, Vec2 pixelSize, Vec2 windowSize);
  void HandleFinger(const SDL_TouchFingerEvent& e, Input& input, Vec2 pixelSize);
  AppEvent HandleKey(const SDL_KeyboardEvent& e, Input& input);
  // Lets go of everything when the app loses the player's attention (focus, background).
  AppEvent Pause(Input& input);

  bool _fingerDown = false;
  SDL_FingerID _finger = 0;
  bool _mouseDown = false;
};

}  // namespace game
