#pragma once
// StoreExitButton: the store's exit button; a click closes the store.

#include "platform/scene/behaviour.h"
#include "platform/ui/ui_widgets.h"

namespace game {

class StoreLogic;

class StoreExitButton : public Behaviour {
 public:
  Ref<StoreLogic> ShopUi;

  void Click();

  void Awake() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<Button> _shopButton;
};

}  // namespace game
