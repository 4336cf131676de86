#pragma once
// UiSystem: lays out the canvases, routes pointer presses to buttons and draws the widgets on top of
// the cameras' pictures. Obtain it with world.GetService<UiSystem>().

#include "platform/scene/world.h"

namespace game {

class UiSystem : public WorldService {
 public:
  explicit UiSystem(World& world);
  ~UiSystem() override;

  // Safe-area insets at the top and bottom of the screen, in reference pixels (>= 0).
  void SetSafeArea(float top, float bottom);
  float safeTop() const { return _safeTop; }
  float safeBottom() const { return _safeBottom; }

 private:
  World& _world;
  float _safeTop = 0, _safeBottom = 0;
};

}  // namespace game
