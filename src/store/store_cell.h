#pragma once
// StoreCell: one cell of the store screen, built from the cell template for one upgrade (or left
// blank when its section has fewer upgrades than cells).

#include "platform/core/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/ui/ui_widgets.h"
#include "store/upgrade.h"

namespace game {

class StoreCell : public Behaviour {
 public:
  Ref<Image> IconImg;               // shows the upgrade's Icon
  Ref<Image> CellImg;               // tinted with the upgrade's ColorCell
  AssetRef<game::Upgrade> Upgrade;  // the upgrade this cell sells; none on a blank cell
  Ref<Button> SelectButton;         // a click selects the cell
  Ref<Text> StateText;              // "Equipped", "Owned" or the price; its object hidden on a blank cell

  void Fields(FieldVisitor& v) override {
    v("IconImg", IconImg);
    v("CellImg", CellImg);
    v("Upgrade", Upgrade);
    v("SelectButton", SelectButton);
    v("StateText", StateText);
  }
};

}  // namespace game
