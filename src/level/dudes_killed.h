#pragma once
// DudesKilled: the label of how many enemies of the current level are still alive.

#include "platform/ui/ui_widgets.h"

namespace game {

class LevelManager;

class DudesKilled : public Behaviour {
 public:
  void Update() override;
  void Fields(FieldVisitor& v) override;

  Ref<Text> txt;            // where the number is shown
  Ref<LevelManager> lvlMa;  // whose enemyRest is shown
};

}  // namespace game
