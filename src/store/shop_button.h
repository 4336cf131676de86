#pragma once
// ShopButton: the store button of a result screen. A click hides the result screens and the HUD
// and opens the store, which returns to the screen named by Type when closed.

#include "platform/scene/behaviour.h"
#include "platform/ui/ui_widgets.h"

namespace game {

class MainUi;

class ShopButton : public Behaviour {
 public:
  enum class TypeShopButton { Lose = 0, Win = 1 };

  TypeShopButton Type = TypeShopButton::Lose;  // the result screen this button sits on
  Ref<MainUi> mainUi;

  void Click();

  void Awake() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<Button> _shopButton;  // the button on this object, found when the object is created
};

template <>
struct EnumNames<ShopButton::TypeShopButton> {
  static constexpr std::pair<ShopButton::TypeShopButton, const char*> values[] = {
      {ShopButton::TypeShopButton::Lose, "Lose"}, {ShopButton::TypeShopButton::Win, "Win"}};
};

}  // namespace game
