/*
 * Turns a click on a section tab into a rebuild of the store's cells through StoreLogic::Instance.
 */
#include "store/store_section.h"

#include "platform/scene/game_object.h"
#include "store/store_logic.h"

namespace game {

void StoreSection::Awake() {
  _storeButton = gameObject().GetComponent<Button>();
  _imgActive = gameObject().GetComponent<Image>();
  if (_storeButton)
    _storeButton->onClick.AddListener([self = Ref<StoreSection>(this)] {
      if (self) self->Click();
    });
}

void StoreSection::Click() {
  // This tab lights its own image because BuildStore hides only the other sections' images.
  if (_imgActive) _imgActive->SetEnabled(true);
  if (StoreLogic::Instance) StoreLogic::Instance->BuildStore(*this);
}

void StoreSection::SetOff() {
  if (_imgActive) _imgActive->SetEnabled(false);
}

}  // namespace game
