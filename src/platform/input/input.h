#pragma once
// Input: the pointer (left mouse button or first finger) and the keyboard, as edges of this frame.
// Back ends (SDL, scripted) queue raw events; World::Step latches them once per frame, so a press
// and release inside one frame still reads as down and up in that frame.

#include <array>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace game {

enum class InputEventKind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, FocusLost };

struct InputEvent {
  InputEventKind kind;
  Vec2 position{0, 0};  // pixels, origin at the top-left of the window, +y down
  int key = 0;          // ASCII of the key for key events ('k', 'v', ..., Input::kEscape)
  bool touch = false;   // a pointer event of a finger, not of the mouse
};

class Input {
 public:
  // The Escape key, and the phone's back button, as a key.
  static constexpr char kEscape = 27;

  // Queues a raw event for the next frame.
  void Queue(const InputEvent& e) { _pending.push_back(e); }
  // Applies the queued events: called by World::Step at the start of each frame.
  void BeginFrame();
  // Releases everything (focus lost): the pointer goes up and keys are let go next frame.
  void ReleaseAll();

  // The raw events applied by this frame's BeginFrame, in order (recorders read them).
  const std::vector<InputEvent>& frameEvents() const { return _frameEvents; }

  bool GetPointerHeld() const { return _held; }
  bool GetPointerDown() const { return _down; }
  bool GetPointerUp() const { return _up; }
  // Pointer position in pixels (top-left origin, +y down); the last known while not held.
  Vec2 pointerPosition() const { return _position; }
  // Whether the pointer's last press came from a finger (a touch screen) rather than the mouse.
  bool pointerIsTouch() const { return _touch; }

  // Key by its character, e.g. GetKeyDown('k').
  bool GetKeyDown(char key) const { return _keyDown[Index(key)]; }
  bool GetKey(char key) const { return _keyHeld[Index(key)]; }
  bool GetKeyUp(char key) const { return _keyUp[Index(key)]; }
  // True in the first frame after the app lost the focus or went to the background (the frames
  // in between are not stepped).
  bool GetFocusLost() const { return _focusLost; }

 private:
  static std::size_t Index(char key) { return static_cast<unsigned char>(key) & 127u; }
  std::vector<InputEvent> _pending;
  std::vector<InputEvent> _frameEvents;
  bool _held = false, _down = false, _up = false, _focusLost = false, _touch = false;
  Vec2 _position{0, 0};
  std::array<bool, 128> _keyHeld{}, _keyDown{}, _keyUp{};
};

}  // namespace game
