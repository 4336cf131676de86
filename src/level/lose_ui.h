#pragma once
// LoseUi: the lose screen. Showing it means activating its object.

#include "platform/ui/ui_widgets.h"

namespace game {

class LoseUi : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override { v("ButtonRestart", ButtonRestart); }

  Ref<Button> ButtonRestart;  // reloads the level; the level manager sets its listener at every load
};

}  // namespace game
