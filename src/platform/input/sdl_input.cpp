#include "platform/input/sdl_input.h"

#include <cctype>

namespace game {
namespace {

// Mouse coordinates are in window units; the drawable may have more pixels (high-DPI).
Vec2 MousePixels(int x, int y, Vec2 pixelSize, Vec2 windowSize) {
  const Vec2 scale(windowSize.x > 0 ? pixelSize.x / windowSize.x : 1, windowSize.y > 0 ? pixelSize.y / windowSize.y : 1);
  return Vec2(static_cast<float>(x) * scale.x, static_cast<float>(y) * scale.y);
}

}  // namespace

SdlInput::AppEvent SdlInput::Handle(const SDL_Event& e, Input& input, Vec2 pixelSize, Vec2 windowSize) {
  switch (e.type) {
    case SDL_QUIT:
      return AppEvent::Quit;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      input.ReleaseAll();
      input.Queue({InputEventKind::FocusLost, input.pointerPosition(), 0});
      _fingerDown = _mouseDown = false;
      return AppEvent::Pause;
    case SDL_APP_DIDENTERFOREGROUND:
      return AppEvent::Resume;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          input.ReleaseAll();
          input.Queue({InputEventKind::FocusLost, input.pointerPosition(), 0});
          _fingerDown = _mouseDown = false;
          return AppEvent::Pause;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          return AppEvent::Resume;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          return AppEvent::Resized;
        default:
          return AppEvent::None;
      }
    // Touch screens also send synthetic mouse events; those are skipped so a tap counts once.
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || _fingerDown) break;
      _mouseDown = true;
      input.Queue({InputEventKind::PointerDown, MousePixels(e.button.x, e.button.y, pixelSize, windowSize), 0});
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !_mouseDown) break;
      _mouseDown = false;
      input.Queue({InputEventKind::PointerUp, MousePixels(e.button.x, e.button.y, pixelSize, windowSize), 0});
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || _fingerDown) break;
      input.Queue({InputEventKind::PointerMove, MousePixels(e.motion.x, e.motion.y, pixelSize, windowSize), 0});
      break;
    case SDL_FINGERDOWN:
      if (_fingerDown || _mouseDown) break;
      _fingerDown = true;
      _finger = e.tfinger.fingerId;
      input.Queue({InputEventKind::PointerDown, Vec2(e.tfinger.x * pixelSize.x, e.tfinger.y * pixelSize.y), 0});
      break;
    case SDL_FINGERMOTION:
      if (!_fingerDown || e.tfinger.fingerId != _finger) break;
      input.Queue({InputEventKind::PointerMove, Vec2(e.tfinger.x * pixelSize.x, e.tfinger.y * pixelSize.y), 0});
      break;
    case SDL_FINGERUP:
      if (!_fingerDown || e.tfinger.fingerId != _finger) break;
      _fingerDown = false;
      input.Queue({InputEventKind::PointerUp, Vec2(e.tfinger.x * pixelSize.x, e.tfinger.y * pixelSize.y), 0});
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // The phone's back button reads as Escape; the game decides what both do (its pause panel).
      const SDL_Keycode k = e.key.keysym.sym == SDLK_AC_BACK ? SDLK_ESCAPE : e.key.keysym.sym;
      if (e.key.repeat || k <= 0 || k >= 128) break;
      const int key = std::tolower(static_cast<int>(k));
      input.Queue({e.type == SDL_KEYDOWN ? InputEventKind::KeyDown : InputEventKind::KeyUp, input.pointerPosition(), key});
      break;
    }
    default:
      break;
  }
  return AppEvent::None;
}

}  // namespace game
