/*
 * Wires the Button on its object to Click, which closes the store in ShopUi; with no Button or no
 * store set, nothing happens.
 */
#include "store/store_exit_button.h"

#include "platform/scene/game_object.h"
#include "store/store_logic.h"

namespace game {

void StoreExitButton::Fields(FieldVisitor& v) { v("ShopUi", ShopUi); }

void StoreExitButton::Awake() {
  _shopButton = gameObject().GetComponent<Button>();
  if (_shopButton)
    _shopButton->onClick.AddListener([self = Ref<StoreExitButton>(this)] {
      if (self) self->Click();
    });
}

void StoreExitButton::Click() {
  if (ShopUi) ShopUi->CloseUi();
}

}  // namespace game
