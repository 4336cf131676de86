#include "platform/input/input.h"

#include <cctype>

namespace game {

void Input::BeginFrame() {
  _down = _up = _focusLost = false;
  _keyDown.fill(false);
  _keyUp.fill(false);
  for (const InputEvent& e : _pending) {
    switch (e.kind) {
      case InputEventKind::PointerDown:
        _position = e.position;
        if (!_held) _down = true;
        _held = true;
        _touch = e.touch;
        break;
      case InputEventKind::PointerMove:
        _position = e.position;
        break;
      case InputEventKind::PointerUp:
        _position = e.position;
        if (_held) _up = true;
        _held = false;
        break;
      case InputEventKind::KeyDown: {
        const std::size_t k = Index(static_cast<char>(std::tolower(e.key)));
        if (!_keyHeld[k]) _keyDown[k] = true;
        _keyHeld[k] = true;
        break;
      }
      case InputEventKind::KeyUp: {
        const std::size_t k = Index(static_cast<char>(std::tolower(e.key)));
        if (_keyHeld[k]) _keyUp[k] = true;
        _keyHeld[k] = false;
        break;
      }
      case InputEventKind::FocusLost:
        _focusLost = true;
        break;
    }
  }
  // Swapped, not copied: both buffers keep their capacity, so steady frames allocate nothing.
  _frameEvents.swap(_pending);
  _pending.clear();
}

void Input::ReleaseAll() {
  // What will be held once the queued events apply: a press queued this frame is let go as well,
  // or it would stay held with nothing left to release it.
  bool held = _held, touch = _touch;
  Vec2 position = _position;
  std::array<bool, 128> keys = _keyHeld;
  for (const InputEvent& e : _pending) {
    switch (e.kind) {
      case InputEventKind::PointerDown:
      case InputEventKind::PointerUp:
        held = e.kind == InputEventKind::PointerDown;
        if (held) touch = e.touch;
        [[fallthrough]];
      case InputEventKind::PointerMove:
        position = e.position;
        break;
      case InputEventKind::KeyDown:
      case InputEventKind::KeyUp:
        keys[Index(static_cast<char>(std::tolower(e.key)))] = e.kind == InputEventKind::KeyDown;
        break;
      case InputEventKind::FocusLost:
        break;
    }
  }
  if (held) Queue({InputEventKind::PointerUp, position, 0, touch});
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (keys[k]) Queue({InputEventKind::KeyUp, position, static_cast<int>(k)});
}

}  // namespace game
