#pragma once
// Level: the root of a level template. It names where the player starts, the exit, the parent of
// the enemies and the optional tutorial arrows, and hands the exit the win screen when its copy is
// made.

#include "platform/scene/behaviour.h"
#include "platform/scene/transform.h"

namespace game {

class EscapeLevel;
class TutorArrows;

class Level : public Behaviour {
 public:
  void Awake() override;
  void Fields(FieldVisitor& v) override;

  Ref<Transform> StartPoint;   // where the player is placed when the level loads
  Ref<EscapeLevel> Escape;     // the exit; its object starts inactive
  Ref<Transform> EnemyParent;  // its direct children are the enemies, one Character each
  Ref<TutorArrows> Tutor;      // optional tutorial arrows
};

}  // namespace game
