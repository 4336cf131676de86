#include "level/hp_bar.h"

#include "combat/ability_health.h"
#include "platform/scene/game_object.h"

namespace game {

void HpBar::Fields(FieldVisitor& v) {
  v("_health", _health);
  v("image", image);
}

void HpBar::LateUpdate() {
  // A health that is gone leaves the last values on show.
  if (AbilityHealth* health = _health.get()) {
    _value = health->HP();
    _maxvalue = health->MaxHP();
  }
  if (image) image->SetFillAmount(_maxvalue > 0 ? _value / _maxvalue : 0);
  if (_value <= 0) gameObject().SetActive(false);
}

}  // namespace game
