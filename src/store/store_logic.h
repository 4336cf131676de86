#pragma once
// StoreLogic: the store screen. Opening it dresses the display character in the player's equipped
// upgrades and selects the first section; a section builds CellCount cells under CellLayout from
// the cell template. Clicking a cell previews its upgrade on the display character; a bought
// upgrade is equipped on the player at once, any other is offered on the buy button at its price.
// Buying takes the coins, records the purchase and equips the upgrade.

#include <vector>

#include "platform/core/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "store/shop_button.h"
#include "store/upgrade.h"

namespace game {

class AbilityVisual;
class BuyButton;
class Character;
class MainUi;
class StoreCell;
class StoreSection;

class StoreLogic : public Behaviour {
 public:
  static inline Ref<StoreLogic> Instance;

  Ref<Character> Player;
  Ref<AbilityVisual> DollVis;  // the display character's look
  Ref<game::BuyButton> BuyButton;
  Ref<MainUi> mainUi;
  int CellCount = 12;                            // cells built for every section
  Ref<StoreCell> StoreCellPref;                  // the cell template ("template:Name", its StoreCell)
  Ref<GameObject> CellLayout;                    // the parent of the cells
  std::vector<Ref<StoreSection>> storeSections;  // the first is selected whenever the store opens

  // Opens the store; `type` is the result screen that opened it.
  void OpenUi(ShopButton::TypeShopButton type);
  // Closes the store and shows the screen that opened it, with the HUD.
  void CloseUi();
  // Hides the other sections' images and rebuilds the cells for `store`.
  void BuildStore(StoreSection& store);
  // Hides the selection image of every section but `section`.
  void PageActive(StoreSection& section);
  // A click on a cell that sells an upgrade.
  void ClickOnCell(StoreCell& cell);
  // Dresses the display character in the player's equipped upgrades.
  void CloneVisual();

  // The cells built for the selected section.
  const std::vector<Ref<StoreCell>>& cells() const { return _cellsList; }

  void Awake() override;
  void Fields(FieldVisitor& v) override;

 private:
  // The buy button's click for an offered upgrade; holds the upgrade, not the cell, because a
  // tab click destroys the cells while the buy button stays bound.
  void Purchase(const AssetRef<Upgrade>& upgrade);

  std::vector<Ref<StoreCell>> _cellsList;
  ShopButton::TypeShopButton _type = ShopButton::TypeShopButton::Lose;
};

}  // namespace game
