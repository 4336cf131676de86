/*
 * Wires the Button on its object to Click, which hides the result screens and the HUD before
 * opening the store. Type goes along so that the store knows which screen to show again.
 */
#include "store/shop_button.h"

#include "level/lose_ui.h"
#include "level/main_ui.h"
#include "level/victory_ui.h"
#include "platform/scene/game_object.h"
#include "store/store_logic.h"
#include "store/ui_shown.h"

namespace game {

void ShopButton::Fields(FieldVisitor& v) {
  v("Type", Type);
  v("mainUi", mainUi);
}

void ShopButton::Awake() {
  _shopButton = gameObject().GetComponent<Button>();
  // The listener holds a Ref and tests it, so a click after this component is gone does nothing.
  if (_shopButton)
    _shopButton->onClick.AddListener([self = Ref<ShopButton>(this)] {
      if (self) self->Click();
    });
}

void ShopButton::Click() {
  if (!mainUi) return;
  SetShown(mainUi->WinUi, false);
  SetShown(mainUi->LoseUi, false);
  SetShown(mainUi->GameUi, false);
  if (StoreLogic* store = StoreLogic::Of(*mainUi)) store->OpenUi(Type);
}

}  // namespace game
