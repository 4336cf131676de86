#pragma once
// TutorFinger: the tutorial hand of the first level. It loops a press, a drag and a lift: the
// finger comes down at `From` (a ring marks the press), slides to `To` (a ring marks the target)
// and lifts, the target ring flashing as the teleport would. Positions are the finger tip's
// anchored positions in reference pixels. With `FollowMark` the drag ends on the landing spot that
// the level's tutorial marks (its ring, as the main camera shows it), starting the same way below
// it. It runs on game time, so it stands still under the pause panel.

#include "platform/ui/ui_widgets.h"

namespace game {

class TutorFinger : public Behaviour {
 public:
  void Start() override;
  void Update() override;
  void Fields(FieldVisitor& v) override;

  // Shows the loop at `phase` (0 … 1 of a period); Update calls it as time goes by.
  void Show(float phase);

  Ref<UiRect> Finger;
  Ref<Image> FingerImage;
  Ref<UiRect> PressRing;
  Ref<Image> PressRingImage;
  Ref<UiRect> TargetRing;
  Ref<Image> TargetRingImage;
  Vec2 From{0, -200};
  Vec2 To{0, 200};
  float Period = 2.6f;      // game seconds per loop
  bool FollowMark = false;  // end the drag on the tutorial's marked spot instead of at `To`

 private:
  // `To` moved onto the marked spot on screen; `From` keeps its place relative to it.
  void FollowTheMark();

  float _time = 0;
  Vec2 _fingerSize{0, 0}, _ringSize{0, 0};
};

}  // namespace game
