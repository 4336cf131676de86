#pragma once
// The aim line from the character to the marker, in its ready colour within teleport range and
// its error colour beyond it.

#include "platform/render/line_renderer.h"
#include "platform/scene/game_object.h"

namespace game {

class LineWay : public Behaviour {
 public:
  void Update() override;
  void Fields(FieldVisitor& v) override {
    v("startObj", startObj);
    v("endObj", endObj);
    v("radius", radius);
    v("colorReady", colorReady);
    v("colorError", colorError);
    v("lr", lr);
  }

  Ref<GameObject> startObj;  // the character
  Ref<GameObject> endObj;    // the marker
  float radius = 0;          // greatest length drawn as ready
  Rgba colorReady{1, 1, 1, 1};
  Rgba colorError{1, 0, 0, 1};
  Ref<LineRenderer> lr;
  Vec3 startPos{0, 0, 0};
  Vec3 endPos{0, 0, 0};
};

}  // namespace game
