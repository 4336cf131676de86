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

namespace {

// The colours of a cell's label, by where the player stands with its upgrade.
constexpr Rgba kPriceInk{1, 1, 1, 1};
constexpr Rgba kTooDearInk{1, 0.5f, 0.45f, 1};
constexpr Rgba kOwnedInk{0.7f, 0.95f, 0.75f, 1};
constexpr Rgba kEquippedInk{1, 0.82f, 0.3f, 1};
// The buy button's face while it cannot buy: it offers nothing the balance pays, or speaks of what the
// player has.
constexpr Rgba kTooDearFace{0.42f, 0.44f, 0.5f, 1};
constexpr Rgba kHaveFace{0.3f, 0.36f, 0.56f, 1};

}  // namespace

StoreLogic* StoreLogic::Of(const MainUi& ui) { return dynamic_cast<StoreLogic*>(ui.StoreUi.get()); }

void StoreLogic::Fields(FieldVisitor& v) {
  v("Player", Player);
  v("DollVis", DollVis);
  v("BuyButton", BuyButton);
  v("mainUi", mainUi);
  v("CellCount", CellCount);
  v("StoreCellPref", StoreCellPref);
  v("CellLayout", CellLayout);
  v("storeSections", storeSections);
  v("BalanceText", BalanceText);
  v("NoticeText", NoticeText);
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
  ShowNotice("");
  if (storeSections.empty() || !storeSections[0]) return;
  storeSections[0]->Click();
  PageActive(*storeSections[0]);
  Refresh();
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
  // A refusal answered a press on the page being left: over another page it reads as about that one.
  ShowNotice("");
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
    if (cell.StateText) cell.StateText->gameObject().SetActive(static_cast<bool>(cell.Upgrade));
    _cellsList.push_back(Ref<StoreCell>(&cell));
  }
  Refresh();
}

void StoreLogic::ClickOnCell(StoreCell& cell) {
  if (!cell.Upgrade) return;
  if (DollVis) DollVis->SetVisual(*cell.Upgrade);
  ShowNotice("");
  _offered = cell.Upgrade;
  // What the player has is worn at once; the button then says so instead of offering it.
  if (Owns(cell.Upgrade)) Equip(cell.Upgrade);
  if (BuyButton) {
    Button* button = BuyButton->GetButton();
    if (button) button->onClick.RemoveAllListeners();
    BuyButton->gameObject().SetActive(true);
    if (BuyButton->CostText) BuyButton->CostText->text = std::to_string(cell.Upgrade->Cost);
    if (button)
      button->onClick.AddListener([self = Ref<StoreLogic>(this), upgrade = cell.Upgrade] {
        if (self) self->Purchase(upgrade);
      });
  }
  Refresh();
}

void StoreLogic::Purchase(const AssetRef<Upgrade>& upgrade) {
  if (Owns(upgrade)) {
    // Never charged twice: the button of something the player has only puts it on.
    if (StandingOf(upgrade) != Standing::Equipped) Equip(upgrade);
    Refresh();
    return;
  }
  const int money = SavePrefs::Money();
  if (money < upgrade->Cost) {
    ShowNotice("Not enough coins: " + std::to_string(upgrade->Cost - money) + " more");
    SoundCues::Play(gameObject(), "PurchaseRejected");
    return;
  }
  SavePrefs::SetMoney(money - upgrade->Cost);
  SoundCues::Play(gameObject(), "Purchase");
  if (StoreSave::Instance) StoreSave::Instance->AddToSave(upgrade.name());
  Equip(upgrade);
  Refresh();
}

bool StoreLogic::Owns(const AssetRef<Upgrade>& upgrade) const {
  if (!upgrade) return false;
  // The starting equipment costs nothing and is never recorded as bought: it is the player's anyway.
  return upgrade->Cost <= 0 || (StoreSave::Instance && StoreSave::Instance->CheckSave(upgrade.name()));
}

void StoreLogic::Equip(const AssetRef<Upgrade>& upgrade) {
  if (AbilityUpgrade* upgrades = Player ? Player->GetAbility<AbilityUpgrade>() : nullptr)
    upgrades->SetUpgrade(upgrade, true);
}

StoreLogic::Standing StoreLogic::StandingOf(const AssetRef<Upgrade>& upgrade) const {
  if (!upgrade) return Standing::ForSale;
  AbilityUpgrade* upgrades = Player ? Player->GetAbility<AbilityUpgrade>() : nullptr;
  const AbilityUpgrade::UpgradeData* worn = upgrades ? upgrades->GetUpgrade(upgrade->Type) : nullptr;
  if (worn && worn->Upgrade == upgrade) return Standing::Equipped;
  if (Owns(upgrade)) return Standing::Owned;
  return SavePrefs::Money() < upgrade->Cost ? Standing::TooDear : Standing::ForSale;
}

void StoreLogic::Refresh() {
  if (BalanceText) BalanceText->text = std::to_string(SavePrefs::Money());
  for (const Ref<StoreCell>& cell : _cellsList) {
    if (!cell || !cell->Upgrade || !cell->StateText) continue;
    Text& label = *cell->StateText;
    const Standing standing = StandingOf(cell->Upgrade);
    switch (standing) {
      case Standing::Equipped:
        label.text = "Equipped";
        label.color = kEquippedInk;
        break;
      case Standing::Owned:
        label.text = "Owned";
        label.color = kOwnedInk;
        break;
      case Standing::TooDear:
      case Standing::ForSale:
        label.text = std::to_string(cell->Upgrade->Cost);
        label.color = standing == Standing::TooDear ? kTooDearInk : kPriceInk;
        break;
    }
  }
  RefreshButton();
}

void StoreLogic::RefreshButton() {
  if (!BuyButton || !_offered) return;
  game::BuyButton& buy = *BuyButton;
  Image* face = buy.gameObject().GetComponent<Image>();
  if (face && !_buyFace) _buyFace = face->color;
  const Standing standing = StandingOf(_offered);
  const bool offer = standing == Standing::ForSale || standing == Standing::TooDear;
  if (buy.LabelText) buy.LabelText->text = offer ? "Buy" : standing == Standing::Equipped ? "Equipped" : "Equip";
  if (buy.CostText) {
    buy.CostText->text = offer ? std::to_string(_offered->Cost) : "";
    buy.CostText->color = standing == Standing::TooDear ? kTooDearInk : kPriceInk;
  }
  if (buy.CostIcon) buy.CostIcon->SetActive(offer);
  if (face) face->color = standing == Standing::ForSale ? *_buyFace : offer ? kTooDearFace : kHaveFace;
  // A press on "Equipped" has nothing left to do; a press on a price the balance lacks is answered.
  if (Button* button = buy.GetButton()) button->interactable = standing != Standing::Equipped;
}

void StoreLogic::ShowNotice(const std::string& text) {
  if (!NoticeText) return;
  NoticeText->text = text;
  NoticeText->gameObject().SetActive(!text.empty());
}

}  // namespace game
