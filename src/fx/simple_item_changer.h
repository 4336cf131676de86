#pragma once
// Shows one object of a list at a time and steps through the list with wrap-around.

#include <vector>

#include "platform/scene/game_object.h"

namespace game {


class SimpleItemChanger : public Behaviour {
 public:
  void Start() override;
  // Hides the shown item and shows the one `direction` steps away; past either end it lands on
  // the opposite end.
  void ChangeItem(int direction);
  bool InvokeMethod(std::string_view method, const std::string& argument) override;
  void Fields(FieldVisitor& v) override {
    v("items", items);
    v("_selectedItemIndex", _selectedItemIndex);
  }

  std::vector<Ref<GameObject>> items;
  int _selectedItemIndex = 0;
};

}  // namespace game
