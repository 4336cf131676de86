#include "platform/ui/ui_types.h"

#include "platform/scene/component_type_impl.h"
#include "platform/ui/ui_widgets.h"

namespace game {

void RegisterUiTypes() {
  static const bool once = [] {
    ComponentTypes::Register<Image>("Image");
    ComponentTypes::Register<Text>("Text");
    ComponentTypes::Register<Canvas>("Canvas");
    ComponentTypes::Register<UiRect>("UiRect");
    ComponentTypes::Register<Button>("Button");
    ComponentTypes::Register<GridLayout>("GridLayout");
    return true;
  }();
  (void)once;
}

}  // namespace game
