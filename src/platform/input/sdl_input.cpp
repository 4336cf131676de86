#include "platform/input/sdl_input.h"

#include <cctype>

namespace game {
namespace {

// Mouse coordinates are in window units; the drawable may have more pixels (high-DPI).
Vec2 MousePixels(int x, int y, Vec2 pixelSize, Vec2 windowSize) {
  const Vec2 scale(windowSize.x > 0 ? pixelSize.x / windowSize.x : 1,
                   windowSize.y > 0 ? pixelSize.y / windowSize.y : 1);
  return Vec2(static_cast<float>(x) * scale.x, static_cast<float>(y) * scale.y);
}

}  // namespace

SdlInput::AppEvent SdlInput::Handle(const SDL_Event& e, Input& input, Vec2 pixelSize, Vec2 windowSize) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
      HandleMouse(e, input, pixelSize, windowSize);
      return AppEvent::None;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      HandleFinger(e.tfinger, input, pixelSize);
      return AppEvent::None;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return HandleKey(e.key, input);
    case SDL_WINDOWEVENT:
      return HandleWindow(e.window, input);
    default:
      return HandleApp(e, input);
  }
}

SdlInput::AppEvent SdlInput::HandleApp(const SDL_Event& e, Input& input) {
  switch (e.type) {
    case SDL_QUIT:
      return AppEvent::Quit;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      return Pause(input);
    case SDL_APP_DIDENTERFOREGROUND:
      return AppEvent::Resume;
    default:
      return AppEvent::None;
  }
}

SdlInput::AppEvent SdlInput::HandleWindow(const SDL_WindowEvent& e, Input& input) {
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
#ifdef __EMSCRIPTEN__
    case SDL_WINDOWEVENT_HIDDEN:  // the page's tab is hidden
#endif
      return Pause(input);
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
#ifdef __EMSCRIPTEN__
    case SDL_WINDOWEVENT_SHOWN:
#endif
      return AppEvent::Resume;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      return AppEvent::Resized;
    default:
      return AppEvent::None;
  }
}

SdlInput::AppEvent SdlInput::Pause(Input& input) {
  input.ReleaseAll();
  input.Queue({InputEventKind::FocusLost, input.pointerPosition(), 0});
  _fingerDown = _mouseDown = false;
  return AppEvent::Pause;
}

// Touch screens also send synthetic mouse events; those are skipped so a tap counts once. The mouse
// is ignored while a finger is down.
void SdlInput::HandleMouse(const SDL_Event& e, Input& input, Vec2 pixelSize, Vec2 windowSize) {
  if (e.type == SDL_MOUSEMOTION) {
    if (e.motion.which == SDL_TOUCH_MOUSEID || _fingerDown) return;
    input.Queue({InputEventKind::PointerMove, MousePixels(e.motion.x, e.motion.y, pixelSize, windowSize), 0});
    return;
  }
  const bool down = e.type == SDL_MOUSEBUTTONDOWN;
  if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
  if (down ? (_fingerDown || _mouseDown) : !_mouseDown) return;
  _mouseDown = down;
  input.Queue({down ? InputEventKind::PointerDown : InputEventKind::PointerUp,
               MousePixels(e.button.x, e.button.y, pixelSize, windowSize), 0});
}

// Only the first finger is the pointer: others are ignored until it lifts, as is any finger while
// the mouse button is held. Touch positions are fractions of the drawable.
void SdlInput::HandleFinger(const SDL_TouchFingerEvent& e, Input& input, Vec2 pixelSize) {
  const Vec2 at(e.x * pixelSize.x, e.y * pixelSize.y);
  if (e.type == SDL_FINGERDOWN) {
    if (_fingerDown || _mouseDown) return;
    _fingerDown = true;
    _finger = e.fingerId;
    input.Queue({InputEventKind::PointerDown, at, 0, true});
    return;
  }
  if (!_fingerDown || e.fingerId != _finger) return;
  if (e.type == SDL_FINGERUP) _fingerDown = false;
  input.Queue({e.type == SDL_FINGERUP ? InputEventKind::PointerUp : InputEventKind::PointerMove, at, 0, true});
}

// Keys are their lower-case ASCII character; repeats and keys beyond ASCII are dropped. The phone's
// back button reads as Escape; the game decides what both do (its pause panel).
SdlInput::AppEvent SdlInput::HandleKey(const SDL_KeyboardEvent& e, Input& input) {
  const SDL_Keycode k = e.keysym.sym == SDLK_AC_BACK ? SDLK_ESCAPE : e.keysym.sym;
  if (e.repeat || k <= 0 || k >= 128) return AppEvent::None;
  const int key = std::tolower(static_cast<int>(k));
  input.Queue({e.type == SDL_KEYDOWN ? InputEventKind::KeyDown : InputEventKind::KeyUp, input.pointerPosition(), key});
  return AppEvent::None;
}

}  // namespace game
