#pragma once
// BuyButton: the store's buy button: "Buy" and the price for an upgrade the player has not got,
// "Equip" or "Equipped" for one the player has.

#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui_widgets.h"

namespace game {

class BuyButton : public Behaviour {
 public:
  Ref<Text> CostText;        // shows the price
  Ref<Text> LabelText;       // "Buy", "Equip" or "Equipped"
  Ref<GameObject> CostIcon;  // the coin beside the price

  // The button on this object, looked up on first use.
  Button* GetButton();

  void Fields(FieldVisitor& v) override {
    v("CostText", CostText);
    v("LabelText", LabelText);
    v("CostIcon", CostIcon);
  }

 private:
  Ref<Button> _button;
};

}  // namespace game
