/*
 * Each late update turns the health into a fill fraction and, at 0, switches off the bar's own
 * object, which ends its updates until something like ShowBarsOf activates it again.
 */
#include "level/hp_bar.h"

#include <vector>

#include "combat/ability_health.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

void HpBar::Fields(FieldVisitor& v) {
  v("_health", _health);
  v("image", image);
}

void HpBar::ShowBarsOf(World& world, const AbilityHealth& health) {
  std::vector<HpBar*> bars;
  for (std::size_t i = 0; i < world.rootCount(); ++i) world.root(i).GetComponentsInChildren(bars, true);
  for (HpBar* bar : bars)
    if (bar->_health.get() == &health) bar->gameObject().SetActive(true);
}

void HpBar::LateUpdate() {
  // A health that is gone leaves the last values on show.
  if (AbilityHealth* health = _health.get()) {
    _value = health->HP();
    _maxvalue = health->MaxHP();
  }
  // With no maximum the bar is empty instead of dividing by zero; 30 of 120 fills 0.25.
  if (image) image->SetFillAmount(_maxvalue > 0 ? _value / _maxvalue : 0);
  if (_value <= 0) gameObject().SetActive(false);
}

}  // namespace game
