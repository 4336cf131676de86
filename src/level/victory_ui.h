#pragma once
// VictoryUi: the win screen. Showing it means activating its object.

#include "platform/ui/ui_widgets.h"

namespace game {

class VictoryUi : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override {
    v("TextStats", TextStats);
    v("NextButton", NextButton);
  }

  Ref<Text> TextStats;     // "Enemy: n\nMoney: m", written when the exit opens
  Ref<Button> NextButton;  // loads the next level; the level manager sets its listener at every load
};

}  // namespace game
