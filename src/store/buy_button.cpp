/*
 * Looks up the Button once and keeps it; a lookup that finds none is repeated on the next call.
 */
#include "store/buy_button.h"

#include "platform/scene/game_object.h"

namespace game {

Button* BuyButton::GetButton() {
  if (!_button) _button = gameObject().GetComponent<Button>();
  return _button.get();
}

}  // namespace game
