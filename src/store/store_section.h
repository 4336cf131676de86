#pragma once
// StoreSection: a section tab of the store screen (a button with an image) and its upgrades in
// cell order. The image is shown while the tab is selected.

#include <vector>

#include "platform/core/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/ui/ui_widgets.h"
#include "store/upgrade.h"

namespace game {

class StoreSection : public Behaviour {
 public:
  std::vector<AssetRef<Upgrade>> UpgradeList;

  // Tab click: shows the selection image and rebuilds the store's cells for this section.
  void Click();
  // Hides the selection image.
  void SetOff();

  void Awake() override;
  void Fields(FieldVisitor& v) override { v("UpgradeList", UpgradeList); }

 private:
  Ref<Button> _storeButton;  // the button on this object, found when the object is created
  Ref<Image> _imgActive;     // the image on this object
};

}  // namespace game
