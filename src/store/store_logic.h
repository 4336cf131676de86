#pragma once
// StoreLogic: the store screen. Opening it dresses the display character in the player's equipped
// upgrades and selects the first section; a section builds CellCount cells under CellLayout from
// the cell template. Clicking a cell previews its upgrade on the display character; a bought
// upgrade is equipped on the player at once, any other is offered on the buy button at its price.
// Buying takes the coins, records the purchase and equips the upgrade.
//
// The screen says where the player stands: the balance; on every cell "Equipped", "Owned" or the
// price (tinted when the balance cannot pay it); on the buy button "Buy" and the price, or
// "Equipped" / "Equip" for what the player has. A purchase the balance cannot pay answers with a
// notice and the refusal sound; the notice goes with the next cell or tab click. Free upgrades (the
// starting ones) count as owned without a purchase.

#include <optional>
#include <string>
#include <vector>

#include "level/i_store_screen.h"
#include "platform/core/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/ui/ui_widgets.h"
#include "store/shop_button.h"
#include "store/upgrade.h"

namespace game {

class AbilityVisual;
class BuyButton;
class Character;
class MainUi;
class StoreCell;
class StoreSection;

class StoreLogic : public Behaviour, public IStoreScreen {
 public:
  static inline Ref<StoreLogic> Instance;
  // The store screen that `ui` holds, or null.
  static StoreLogic* Of(const MainUi& ui);

  // Where the player stands with an upgrade, as its cell and the buy button say it.
  enum class Standing { ForSale, TooDear, Owned, Equipped };

  Ref<Character> Player;
  Ref<AbilityVisual> DollVis;  // the display character's look
  Ref<game::BuyButton> BuyButton;
  Ref<MainUi> mainUi;
  int CellCount = 12;                            // cells built for every section
  Ref<StoreCell> StoreCellPref;                  // the cell template ("template:Name", its StoreCell)
  Ref<GameObject> CellLayout;                    // the parent of the cells
  std::vector<Ref<StoreSection>> storeSections;  // the first is selected whenever the store opens
  Ref<Text> BalanceText;                         // the coin balance
  Ref<Text> NoticeText;                          // why a purchase did not go through; hidden otherwise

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
  // Where the player stands with `upgrade` now.
  Standing StandingOf(const AssetRef<Upgrade>& upgrade) const;
  // Rewrites the balance, every cell's label and the buy button from the current state.
  void Refresh();

  // The cells built for the selected section.
  const std::vector<Ref<StoreCell>>& cells() const { return _cellsList; }

  void Awake() override;
  void Fields(FieldVisitor& v) override;

 private:
  // The buy button's click for an offered upgrade; holds the upgrade, not the cell, because a
  // tab click destroys the cells while the buy button stays bound.
  void Purchase(const AssetRef<Upgrade>& upgrade);
  bool Owns(const AssetRef<Upgrade>& upgrade) const;
  void Equip(const AssetRef<Upgrade>& upgrade);
  void ShowNotice(const std::string& text);
  void RefreshButton();

  std::vector<Ref<StoreCell>> _cellsList;
  AssetRef<Upgrade> _offered;    // the upgrade the buy button speaks of
  std::optional<Rgba> _buyFace;  // the buy button's authored colour, read on first use
  ShopButton::TypeShopButton _type = ShopButton::TypeShopButton::Lose;
};

}  // namespace game
