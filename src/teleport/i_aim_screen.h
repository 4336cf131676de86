#pragma once
// IAimScreen: the screen the player aims on, as the teleport sees it (the main UI implements it):
// the tutorial hint that goes at the first press, and the canvas on which the touch offset is
// measured.

namespace game {

class Canvas;

class IAimScreen {
 public:
  virtual ~IAimScreen() = default;
  // Hides the tutorial hint, if there is one; called on every held frame.
  virtual void HideTutorHint() = 0;
  // The canvas the screen is drawn on, or null.
  virtual const Canvas* AimCanvas() const = 0;

 protected:
  IAimScreen() = default;
  IAimScreen(const IAimScreen&) = default;
  IAimScreen& operator=(const IAimScreen&) = default;
};

}  // namespace game
