#pragma once
// ScriptedInput: pointer and key events by frame, from a text script, for tests, bots and
// `game --input FILE`. One event a line, '#' starts a comment:
//
//   <frame> down <x> <y>     pointer pressed at pixel (x, y)
//   <frame> move <x> <y>     pointer moved
//   <frame> up <x> <y>       pointer released
//   <frame> finger-down <x> <y>, finger-move <x> <y>, finger-up <x> <y>
//                            the same with a finger on a touch screen instead of the mouse
//   <frame> keydown <key>    key pressed (a single character, e.g. k)
//   <frame> keyup <key>      key released
//   <frame> key <key>        key pressed in that frame and released in the next
//   <frame> blur             the app lost the focus (as when it goes to the background)
//
// A key is a single character, or "escape" (the Escape key and the phone's back button).
// Frames count from 1 (the first World::Step) to kMaxFrame.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"

namespace game {

class ScriptedInput {
 public:
  // The last frame a script may name: 500 years of 60 frames a second, far from a long's end
  // (where a long has 32 bits, as in the web build, a year of frames).
  static constexpr long kMaxFrame = sizeof(long) >= 8 ? static_cast<long>(1'000'000'000'000LL) : 2'000'000'000L;
  // The farthest a pointer coordinate may lie from the screen's corner, in pixels either way: far
  // beyond any screen, and still a point a camera's ray can be cast through.
  static constexpr float kMaxPixel = 1000000;

  struct Timed {
    long frame;
    InputEvent event;
  };

  // Parses a script; on a bad line returns nullopt and writes "line N: reason" to `error`.
  static std::optional<ScriptedInput> Parse(std::string_view text, std::string* error);
  static std::optional<ScriptedInput> Load(const std::string& path, std::string* error);

  // Adds an event; events are put in frame order once, before the next Feed.
  void Add(long frame, const InputEvent& e);
  // Queues into `input` every event of `frame` (the frame about to be stepped).
  void Feed(long frame, Input& input);
  bool finished(long frame) const;
  // Every event, in frame order (events of one frame in the order written).
  const std::vector<Timed>& events() const { return _events; }

 private:
  void SortPending();

  std::vector<Timed> _events;  // sorted by frame (stable) from _next on, once _sorted
  std::size_t _next = 0;
  bool _sorted = true;
};

}  // namespace game
