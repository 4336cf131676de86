#pragma once
// BuyButton: the store's buy button and its price label.

#include "platform/scene/behaviour.h"
#include "platform/ui/ui_widgets.h"

namespace game {

class BuyButton : public Behaviour {
 public:
  Ref<Text> CostText;  // shows the price

  // The button on this object, looked up on first use.
  Button* GetButton();

  void Fields(FieldVisitor& v) override { v("CostText", CostText); }

 private:
  Ref<Button> _button;
};

}  // namespace game
