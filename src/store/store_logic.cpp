#include "store/store_logic.h"

#include <string>

#include "combat/character.h"
#include "level/lose_ui.h"
#include "level/main_ui.h"
#include "level/victory_ui.h"
#include "platform/audio/sound_cues.h"
#include "platform/core/saturating.h"
#include "platform/scene/world.h"
#include "save/save_prefs.h"
#include "save/store_save.h"
#include "store/ability_upgrade.h"
#include "store/ability_visual.h"
#include "store/buy_button.h"
#include "store/store_cell.h"
#include "store/store_section.h"
#include "store/ui_shown.h"

namespace game {

void StoreLogic::Fields(FieldVisitor& v) {
  v("Player", Player);
  v("DollVis", DollVis);
  v("BuyButton", BuyButton);
  v("mainUi", mainUi);
  v("CellCount", CellCount);
  v("StoreCellPref", StoreCellPref);
  v("CellLayout", CellLayout);
  v("storeSections", storeSections);
}

void StoreLogic::Awake() {
  if (Instance && Instance.get() != this) {
    world()->Destroy(gameObject());
    return;
  }
  // Not kept across scene changes: the store belongs to its scene's screen.
  Instance = this;
}

void StoreLogic::OpenUi(ShopButton::TypeShopButton type) {
  _type = type;
  CloneVisual();
  // Shown before the first section is selected: that needs this object's and the tabs' Awake.
  gameObject().SetActive(true);
  if (storeSections.empty() || !storeSections[0]) return;
  storeSections[0]->Click();
  PageActive(*storeSections[0]);
}

void StoreLogic::CloseUi() {
  if (mainUi) {
    if (_type == ShopButton::TypeShopButton::Win) SetShown(mainUi->WinUi, true);
    if (_type == ShopButton::TypeShopButton::Lose) SetShown(mainUi->LoseUi, true);
    SetShown(mainUi->GameUi, true);
  }
  gameObject().SetActive(false);
}

void StoreLogic::CloneVisual() {
  AbilityUpgrade* upgrades = Player ? Player->GetAbility<AbilityUpgrade>() : nullptr;
  if (!upgrades || !DollVis) return;
  for (const AbilityUpgrade::UpgradeData& entry : upgrades->UpgradesList)
    if (entry.Upgrade) DollVis->SetVisual(*entry.Upgrade);
}

void StoreLogic::PageActive(StoreSection& section) {
  for (const Ref<StoreSection>& other : storeSections)
    if (other && other.get() != &section) other->SetOff();
}

void StoreLogic::BuildStore(StoreSection& store) {
  PageActive(store);
  // Cells are never reused: every build starts from fresh copies of the template.
  for (const Ref<StoreCell>& cell : _cellsList)
    if (cell) world()->Destroy(cell->gameObject());
  _cellsList.clear();
  if (!StoreCellPref || !CellLayout) return;
  for (int index = 0; index < CellCount; ++index) {
    StoreCell& cell = world()->Instantiate(*StoreCellPref, &CellLayout->transform());
    if (index < static_cast<int>(store.UpgradeList.size()) && store.UpgradeList[index]) {
      const AssetRef<Upgrade>& upgrade = store.UpgradeList[index];
      cell.Upgrade = upgrade;
      if (cell.IconImg) cell.IconImg->sprite = upgrade->Icon;
      if (cell.CellImg) cell.CellImg->color = upgrade->ColorCell;
      if (cell.SelectButton)
        cell.SelectButton->onClick.AddListener([self = Ref<StoreLogic>(this), target = Ref<StoreCell>(&cell)] {
          if (self && target) self->ClickOnCell(*target);
        });
    }
    _cellsList.push_back(Ref<StoreCell>(&cell));
  }
}

void StoreLogic::ClickOnCell(StoreCell& cell) {
  if (!cell.Upgrade) return;
  if (DollVis) DollVis->SetVisual(*cell.Upgrade);
  AbilityUpgrade* upgrades = Player ? Player->GetAbility<AbilityUpgrade>() : nullptr;
  if (StoreSave::Instance && StoreSave::Instance->CheckSave(cell.Upgrade.name())) {
    if (BuyButton) BuyButton->gameObject().SetActive(false);
    if (upgrades) upgrades->SetUpgrade(cell.Upgrade, true);
    return;
  }
  if (!BuyButton) return;
  Button* button = BuyButton->GetButton();
  if (button) button->onClick.RemoveAllListeners();
  BuyButton->gameObject().SetActive(true);
  if (BuyButton->CostText) BuyButton->CostText->text = std::to_string(cell.Upgrade->Cost);
  if (button)
    button->onClick.AddListener([self = Ref<StoreLogic>(this), upgrade = cell.Upgrade] {
      if (self) self->Purchase(upgrade);
    });
}

void StoreLogic::Purchase(const AssetRef<Upgrade>& upgrade) {
  if (SavePrefs::Money() < upgrade->Cost) {
    SoundCues::Play(gameObject(), "PurchaseRejected");
    return;
  }
  SavePrefs::SetMoney(SaturatingSub(SavePrefs::Money(), upgrade->Cost));
  SoundCues::Play(gameObject(), "Purchase");
  if (StoreSave::Instance) StoreSave::Instance->AddToSave(upgrade.name());
  if (AbilityUpgrade* upgrades = Player ? Player->GetAbility<AbilityUpgrade>() : nullptr)
    upgrades->SetUpgrade(upgrade, true);
  if (BuyButton) BuyButton->gameObject().SetActive(false);
}

}  // namespace game
