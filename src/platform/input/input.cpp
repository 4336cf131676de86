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
  if (_held) Queue({InputEventKind::PointerUp, _position, 0});
  for (std::size_t k = 0; k < _keyHeld.size(); ++k)
    if (_keyHeld[k]) Queue({InputEventKind::KeyUp, _position, static_cast<int>(k)});
}

}  // namespace game
