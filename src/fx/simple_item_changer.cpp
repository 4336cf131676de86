/*
 * Moves a selection through a list by switching the old object off and the new one on. Start only
 * switches the selected one on and leaves the rest as they are.
 */
#include "fx/simple_item_changer.h"

#include <charconv>

#include "platform/scene/game_object.h"

namespace game {
namespace {
void SetItemActive(std::vector<Ref<GameObject>>& items, int index, bool active) {
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;
  if (GameObject* o = items[static_cast<std::size_t>(index)].get()) o->SetActive(active);
}
}  // namespace

void SimpleItemChanger::Start() { SetItemActive(items, _selectedItemIndex, true); }

void SimpleItemChanger::ChangeItem(int direction) {
  if (items.empty()) return;
  const int last = static_cast<int>(items.size()) - 1;
  int n = _selectedItemIndex + direction;
  // Overshoot is not carried: with 3 items, +1 from 2 gives 0, and so does +5 from 1.
  if (n < 0)
    n = last;
  else if (n > last)
    n = 0;
  SetItemActive(items, _selectedItemIndex, false);
  SetItemActive(items, n, true);
  _selectedItemIndex = n;
}

bool SimpleItemChanger::InvokeMethod(std::string_view method, const std::string& argument) {
  if (method != "ChangeItem") return false;
  int direction = 0;
  // Unparsable text leaves 0, which reselects the current item.
  std::from_chars(argument.data(), argument.data() + argument.size(), direction);
  ChangeItem(direction);
  return true;
}

}  // namespace game
