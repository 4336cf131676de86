// The store screen built in code: sections build a fixed number of cells, a click previews an
// upgrade on the display character and either equips it (bought before) or offers it on the buy
// button; buying takes the coins, records the purchase and equips it; the store returns to the
// result screen that opened it.

#include "store/store_logic.h"

#include <gtest/gtest.h>

#include "level/lose_ui.h"
#include "level/main_ui.h"
#include "level/victory_ui.h"
#include "platform/prefs/prefs.h"
#include "store/buy_button.h"
#include "store/shop_button.h"
#include "store/store_cell.h"
#include "store/store_exit_button.h"
#include "store/store_fixture.h"
#include "store/store_section.h"

namespace game {
namespace {

using test::TestUpgrades;
using Type = ShopButton::TypeShopButton;

// Builds a whole game screen in code for each test: player, display character, result screens and
// store. The constructor fixes the order, because each step uses objects made by the one before.
class StoreLogicTest : public ::testing::Test, public test::StoreFixture {
 protected:
  // MakeStore reads player, doll and mainUi, so the characters and MakeScreens come first. The
  // closing step runs one frame, so each test starts from a world that has already run once.
  StoreLogicTest() {
    // The player starts with sword 0 and skin 0 equipped but not recorded as bought. Several tests
    // depend on that difference: the cells say "Equipped", yet a click can still offer the item
    // for sale.
    player = MakeCharacter(
        "Player", {{TypesUpgrades::Sword, TestUpgrades::Sword(0)}, {TypesUpgrades::Skin, TestUpgrades::Skin(0)}});
    // The doll gets no upgrades here, so what it wears in the tests comes from opening the store
    // or from a preview.
    doll = MakeCharacter("Doll");
    MakeManagers(player.unit);
    MakeScreens();
    MakeStore();
    tw.Step();
  }

  // The HUD, the two result screens (each with a store button) and the holder of them all.
  void MakeScreens() {
    GameObject& root = tw.world.CreateGameObject("MainUi");
    mainUi = &root.AddComponent<MainUi>();
    win = &root.CreateChild("Win").AddComponent<VictoryUi>();
    lose = &root.CreateChild("Lose").AddComponent<LoseUi>();
    hud = &root.CreateChild("Game");
    mainUi->WinUi = win;
    mainUi->LoseUi = lose;
    mainUi->GameUi = hud;
    // Both result screens get the same kind of button and differ in Type alone. The address of
    // each button's callback list is kept in winStore or loseStore, so a test can open the store
    // from either side.
    for (auto [screen, type] : {std::pair{&win->gameObject(), Type::Win}, std::pair{&lose->gameObject(), Type::Lose}}) {
      GameObject& button = screen->CreateChild("Store");
      button.AddComponent<Button>();
      ShopButton& shop = button.AddComponent<ShopButton>();
      shop.Type = type;
      shop.mainUi = mainUi;
      (type == Type::Win ? winStore : loseStore) = &button.GetComponent<Button>()->onClick;
      // Both screens start hidden, so a test must activate the one it opens the store from.
      screen->SetActive(false);
    }
  }

  // The store screen, hidden until opened: three tabs (swords 0..3 and skin 0; skins 1..3; the
  // effects), the cell layout, the buy button with its price label and the exit button.
  void MakeStore() {
    // The template lives outside the world and is owned by the fixture. The store holds a pointer
    // to its StoreCell, so the template must stay alive for as long as cells can be built.
    cellTemplate = GameObject::CreateDetached("Cell");
    StoreCell& cell = cellTemplate->AddComponent<StoreCell>();
    cell.SelectButton = &cellTemplate->AddComponent<Button>();
    cell.CellImg = &cellTemplate->AddComponent<Image>();
    cell.IconImg = &cellTemplate->CreateChild("Icon").AddComponent<Image>();
    // A recognisable grey, so a cell whose colour was never set from an upgrade can be told from a
    // live one.
    cell.CellImg->color = kBlank;
    GameObject& state = cellTemplate->CreateChild("State");
    cell.StateText = &state.AddComponent<Text>();
    // The state label is off in the template, so a blank cell shows no text unless something turns
    // it on.
    state.SetActive(false);

    GameObject& root = tw.world.CreateGameObject("Store");
    root.SetActive(false);
    store = &root.AddComponent<StoreLogic>();
    store->Player = player.unit;
    store->DollVis = doll.visual;
    store->mainUi = mainUi;
    store->StoreCellPref = &cell;
    store->CellLayout = &root.CreateChild("Cells");
    mainUi->StoreUi = store;
    // The order matters to the tests: in the first section the index equals the sword number for 0
    // to 3, and index 4 is the skin. In the second, cell i holds skin i + 1.
    const std::vector<std::vector<AssetRef<Upgrade>>> sections = {
        {TestUpgrades::Sword(0), TestUpgrades::Sword(1), TestUpgrades::Sword(2), TestUpgrades::Sword(3),
         TestUpgrades::Skin(0)},
        {TestUpgrades::Skin(1), TestUpgrades::Skin(2), TestUpgrades::Skin(3)},
        {TestUpgrades::Tp(0), TestUpgrades::Tp(1)}};
    for (std::size_t i = 0; i < sections.size(); ++i) {
      GameObject& tab = root.CreateChild("Tab" + std::to_string(i));
      tab.AddComponent<Button>();
      tab.AddComponent<Image>();
      tab.AddComponent<StoreSection>().UpgradeList = sections[i];
      // Sections are pushed in creation order, so index i in Tab and TabImage is the same tab as
      // sections[i].
      store->storeSections.push_back(tab.GetComponent<StoreSection>());
    }
    GameObject& buy = root.CreateChild("Buy");
    buy.AddComponent<Button>();
    buyButton = &buy.AddComponent<BuyButton>();
    buyButton->CostText = &buy.CreateChild("Cost").AddComponent<Text>();
    buyButton->LabelText = &buy.CreateChild("Label").AddComponent<Text>();
    buyButton->CostIcon = &buy.CreateChild("Coin");
    // Hidden at first, so a test that finds it active knows that a click on a cell brought it up.
    buy.SetActive(false);
    store->BuyButton = buyButton;
    store->BalanceText = &root.CreateChild("Balance").AddComponent<Text>();
    GameObject& notice = root.CreateChild("Notice");
    store->NoticeText = &notice.AddComponent<Text>();
    notice.SetActive(false);
    GameObject& exit = root.CreateChild("Exit");
    exit.AddComponent<Button>();
    exit.AddComponent<StoreExitButton>().ShopUi = store;
  }

  // The win screen is activated first, as it would be in play, and then the store button's
  // callbacks are run directly from their list.
  void OpenFromWin() {
    win->gameObject().SetActive(true);
    winStore->Invoke();
  }
  // Looks the cell up afresh on each call, since a tab click replaces the cells and a kept
  // reference would outlive its object. A bad index throws instead of reading past the end.
  StoreCell& Cell(std::size_t i) { return *store->cells().at(i); }
  Button& Tab(std::size_t i) { return *store->storeSections.at(i)->gameObject().GetComponent<Button>(); }
  Image& TabImage(std::size_t i) { return *store->storeSections.at(i)->gameObject().GetComponent<Image>(); }
  Button& Buy() { return *buyButton->GetButton(); }
  // What the buy button says: its label, then its price when it shows one.
  std::string Offer() const {
    // The price counts only while the coin icon is active. With the icon on, label "Buy" and cost
    // "40" read "Buy 40"; with it off, the label stands alone, as in "Equipped".
    const std::string price = buyButton->CostIcon->activeSelf() ? " " + buyButton->CostText->text : "";
    return buyButton->LabelText->text + price;
  }
  // A hidden notice reads as empty, so text left over in an inactive label cannot be mistaken for
  // a message on screen.
  std::string Notice() const { return store->NoticeText->gameObject().activeSelf() ? store->NoticeText->text : ""; }
  bool Bought(const std::string& name) { return StoreSave::Instance->CheckSave(name); }

  static constexpr Rgba kBlank{0.2f, 0.2f, 0.2f, 1};
  test::TestCharacter player, doll;
  MainUi* mainUi = nullptr;
  VictoryUi* win = nullptr;
  LoseUi* lose = nullptr;
  GameObject* hud = nullptr;
  CallbackList* winStore = nullptr;
  CallbackList* loseStore = nullptr;
  std::unique_ptr<GameObject> cellTemplate;
  StoreLogic* store = nullptr;
  BuyButton* buyButton = nullptr;
};

TEST_F(StoreLogicTest, ASectionOfFiveBuildsTwelveCellsFiveLiveAndARebuildMakesNewOnes) {
  OpenFromWin();
  ASSERT_EQ(store->cells().size(), 12u);
  const auto& first = store->storeSections[0]->UpgradeList;
  for (std::size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    StoreCell& c = Cell(i);
    EXPECT_EQ(&c.transform().parent()->gameObject(), store->CellLayout.get());
    if (i < first.size()) {
      EXPECT_EQ(c.Upgrade, first[i]);
      EXPECT_EQ(c.IconImg->sprite.get(), first[i]->Icon.get());
      EXPECT_EQ(c.CellImg->color, first[i]->ColorCell);
      // One listener on a live cell means one click acts once; a blank cell must have none.
      EXPECT_EQ(c.SelectButton->onClick.addedCount(), 1u);
    } else {
      EXPECT_FALSE(c.Upgrade);
      EXPECT_FALSE(c.IconImg->sprite);
      EXPECT_EQ(c.CellImg->color, kBlank);
      EXPECT_EQ(c.SelectButton->onClick.addedCount(), 0u);
    }
  }
  // A blank cell is inert.
  const Mesh* dollSword = doll.sword->sharedMesh.get();
  // The section fills cells 0 to 4, so cell 7 is one of the seven blanks.
  Cell(7).SelectButton->Click();
  EXPECT_FALSE(buyButton->gameObject().activeSelf());
  EXPECT_EQ(doll.sword->sharedMesh.get(), dollSword);

  // A copy of the references, because the store's own list is replaced by the tab click. The
  // copies then show whether the old cells were really destroyed.
  std::vector<Ref<StoreCell>> old = store->cells();
  Tab(1).Click();
  // The old cells are checked after a frame has run, so their destruction has had time to take
  // effect.
  tw.Step();
  for (const Ref<StoreCell>& c : old) EXPECT_FALSE(c);
  ASSERT_EQ(store->cells().size(), 12u);
  // Counts the children of the layout as well as the list: old cells left in place would make 24.
  EXPECT_EQ(store->CellLayout->childCount(), 12u);
  EXPECT_EQ(Cell(0).Upgrade, TestUpgrades::Skin(1));
  // The second section has three skins, so cell 3 is its first blank.
  EXPECT_FALSE(Cell(3).Upgrade);
}

struct PurchaseCase {
  const char* name;
  int below;  // how many coins the balance lacks
};

TEST_F(StoreLogicTest, APurchaseNeedsTheWholePriceAndThenRecordsAndEquips) {
  // Both cases share one world. The first buys sword 2, so the second uses sword 3: a sword
  // already bought would be equipped on the click and never offered.
  for (const PurchaseCase c : {PurchaseCase{"ExactlyThePrice", 0}, PurchaseCase{"OneBelow", 1}}) {
    SCOPED_TRACE(c.name);
    const AssetRef<Upgrade> sword = c.below ? TestUpgrades::Sword(3) : TestUpgrades::Sword(2);
    OpenFromWin();
    // Set after opening, so the purchase has to work with the balance at the time of the press.
    // For the 40-coin sword the second case leaves 39, one short.
    SavePrefs::SetMoney(sword->Cost - c.below);
    Cell(sword == TestUpgrades::Sword(3) ? 3 : 2).SelectButton->Click();
    EXPECT_TRUE(buyButton->gameObject().activeSelf());
    EXPECT_EQ(buyButton->CostText->text, std::to_string(sword->Cost));
    EXPECT_EQ(Offer(), "Buy " + std::to_string(sword->Cost));
    // The preview appears on the doll before any payment, and so in the refused case too.
    EXPECT_EQ(doll.sword->sharedMesh.get(), static_cast<const UpgradeSword&>(*sword).SwordMesh.get());
    Buy().Click();
    tw.Step();
    const bool paid = c.below == 0;
    EXPECT_EQ(SavePrefs::Money(), paid ? 0 : sword->Cost - c.below);
    EXPECT_EQ(SavePrefs::Instance->MoneyText->text, std::to_string(SavePrefs::Money()));
    EXPECT_EQ(store->BalanceText->text, std::to_string(SavePrefs::Money())) << "the store's own balance";
    EXPECT_EQ(Bought(sword.name()), paid);
    // Comparing the equality with paid tests both outcomes: the sword must be worn after a
    // purchase and must not be worn after a refusal.
    EXPECT_EQ(player.upgrades->GetUpgrade(TypesUpgrades::Sword)->Upgrade == sword, paid);
    EXPECT_EQ(player.sword->sharedMesh.get() == static_cast<const UpgradeSword&>(*sword).SwordMesh.get(), paid);
    // The stored text is searched after the frame step above, so this checks what was written to
    // the preferences and not just the state in memory.
    EXPECT_EQ(
        Prefs::GetString(SaveManager::KeyOf<PlayerSave::PlayerSaveData>()).find(sword.name()) != std::string::npos,
        paid);
    // Bought: the price gives way to "Equipped". Refused: the store says why and offers it still.
    EXPECT_TRUE(buyButton->gameObject().activeSelf());
    EXPECT_EQ(Offer(), paid ? "Equipped" : "Buy " + std::to_string(sword->Cost));
    EXPECT_EQ(Notice(), paid ? "" : "Not enough coins: 1 more");
    Buy().Click();
    EXPECT_EQ(SavePrefs::Money(), paid ? 0 : sword->Cost - c.below) << "a second press never charges again";
  }
}

TEST_F(StoreLogicTest, ABoughtCellEquipsAtOnceAndTheButtonSaysEquipped) {
  // Recorded before opening, so the store finds sword 1 already owned when it builds its cells.
  StoreSave::Instance->AddToSave("TestSword1");
  OpenFromWin();
  // Starts from a live offer, so the next click has to replace the "Buy" text and price, not just
  // show a fresh button.
  Cell(2).SelectButton->Click();  // not bought: offered
  ASSERT_TRUE(buyButton->gameObject().activeSelf());
  const int money = SavePrefs::Money();
  Cell(1).SelectButton->Click();
  EXPECT_TRUE(buyButton->gameObject().activeSelf());
  EXPECT_EQ(Offer(), "Equipped");
  EXPECT_FALSE(Buy().interactable) << "nothing left to do";
  EXPECT_EQ(player.upgrades->GetUpgrade(TypesUpgrades::Sword)->Upgrade, TestUpgrades::Sword(1));
  EXPECT_EQ(player.sword->sharedMesh.get(), TestUpgrades::SwordMesh(1));
  EXPECT_EQ(SavePrefs::Money(), money);
  tw.Step();
  EXPECT_NE(Prefs::GetString(SaveManager::KeyOf<PlayerSave::PlayerSaveData>()).find("TestSword1"), std::string::npos);
}

// Every cell says where the player stands with its upgrade, and follows each equip and purchase.
TEST_F(StoreLogicTest, EachCellSaysEquippedOwnedOrItsPriceTintedWhenTheBalanceCannotPay) {
  const AssetRef<Upgrade> free = TestUpgrades::Get("TestTpFree");
  ASSERT_TRUE(free) << "a free effect, like the game's starting ones";
  // Appended before the store opens, so the free effect lands in cell 2 of the third tab, after
  // the two priced ones.
  store->storeSections[2]->UpgradeList.push_back(free);
  StoreSave::Instance->AddToSave("TestSword1");
  // Thirty coins is the boundary: exactly enough for sword 2, and ten short of sword 3 at 40.
  SavePrefs::SetMoney(30);
  OpenFromWin();
  // Turns a cell's label into one string: "-" when the label is hidden, and a "(too dear)" suffix
  // when the green part of its colour is below 0.6, which is how the red tint is recognised.
  auto label = [&](std::size_t i) {
    const Text& t = *Cell(i).StateText;
    if (!t.gameObject().activeSelf()) return std::string("-");
    const bool red = t.color.g < 0.6f;
    return t.text + (red ? " (too dear)" : "");
  };
  struct Case {
    std::size_t cell;
    const char* label;
  };
  // Cells 0 and 4 hold what the player wears, 1 is recorded as bought, 2 costs exactly the balance
  // and so is not tinted, and 5 is the first blank.
  const Case swords[] = {{0, "Equipped"}, {1, "Owned"}, {2, "30"}, {3, "40 (too dear)"}, {4, "Equipped"}, {5, "-"}};
  for (const Case& c : swords) EXPECT_EQ(label(c.cell), c.label) << "cell " << c.cell;
  EXPECT_EQ(store->BalanceText->text, "30");

  Cell(3).SelectButton->Click();
  EXPECT_EQ(Offer(), "Buy 40");
  EXPECT_LT(buyButton->CostText->color.g, 0.6f) << "a price the balance cannot pay is tinted";
  // Putting on sword 1 takes off sword 0. That one has no purchase record, so its cell goes back
  // to a price, untinted because 30 covers 10.
  Cell(1).SelectButton->Click();  // owned: worn at once
  EXPECT_EQ(label(0), "10") << "the authored sword was never bought";
  EXPECT_EQ(label(1), "Equipped");
  Cell(2).SelectButton->Click();
  // Pays all 30 coins. Sword 1 drops from equipped to owned, and sword 3 stays too dear at a
  // balance of 0.
  Buy().Click();
  EXPECT_EQ(label(1), "Owned");
  EXPECT_EQ(label(2), "Equipped");
  EXPECT_EQ(label(3), "40 (too dear)");
  EXPECT_EQ(store->BalanceText->text, "0");

  Tab(2).Click();
  EXPECT_EQ(label(2), "Owned") << "free: the player's without a purchase";
  // One click equips the free effect even with no coins, without a press on the buy button.
  Cell(2).SelectButton->Click();
  EXPECT_EQ(label(2), "Equipped");
  EXPECT_EQ(Offer(), "Equipped");
  EXPECT_EQ(SavePrefs::Money(), 0);
  EXPECT_FALSE(Bought("TestTpFree")) << "nothing recorded for what costs nothing";
}

TEST_F(StoreLogicTest, ClickingANotBoughtCellTwiceLeavesOnePurchaseListener) {
  OpenFromWin();
  // Enough for several purchases, so a double charge would show: one sale at 30 leaves 970, two
  // would leave 940.
  SavePrefs::SetMoney(1000);
  Cell(2).SelectButton->Click();
  Cell(2).SelectButton->Click();
  // The second click must replace the first click's listener, or one press would run the purchase
  // twice.
  EXPECT_EQ(Buy().onClick.addedCount(), 1u);
  Buy().Click();
  EXPECT_EQ(SavePrefs::Money(), 1000 - TestUpgrades::Sword(2)->Cost);
}

// The buy button stays bound to the last offered upgrade after a tab click destroys its cell; the
// refusal of a press on it belongs to the page it was made on and goes with a tab click.
TEST_F(StoreLogicTest, TheBuyButtonStillSellsTheOfferAfterItsCellIsGone) {
  OpenFromWin();
  SavePrefs::SetMoney(0);
  // Cell 4 is the skin the player already wears. It is not recorded as bought, so the click still
  // offers it, and with no coins the press is refused.
  Cell(4).SelectButton->Click();
  Buy().Click();
  ASSERT_NE(Notice(), "");
  const std::string offer = Offer();
  // Rebuilds the cells for another section, so the cell that made the offer is gone while the buy
  // button must keep working.
  Tab(2).Click();
  tw.Step();
  EXPECT_EQ(Notice(), "") << "no refusal left standing over another page";
  EXPECT_EQ(Offer(), offer);
  // The offer is unchanged, but the balance now covers it, so the same button must sell the skin
  // without another click on a cell.
  SavePrefs::SetMoney(1000);
  Buy().Click();
  EXPECT_TRUE(Bought("TestSkin0"));
  EXPECT_EQ(player.upgrades->GetUpgrade(TypesUpgrades::Skin)->Upgrade, TestUpgrades::Skin(0));
}

TEST_F(StoreLogicTest, ClosingReturnsToTheScreenThatOpenedTheStoreWithTheHud) {
  for (Type from : {Type::Win, Type::Lose}) {
    SCOPED_TRACE(from == Type::Win ? "Win" : "Lose");
    GameObject& screen = from == Type::Win ? win->gameObject() : lose->gameObject();
    // The screen and the HUD are both on before opening, so the checks below prove that opening
    // hides them and closing brings them back.
    screen.SetActive(true);
    hud->SetActive(true);
    (from == Type::Win ? winStore : loseStore)->Invoke();
    EXPECT_FALSE(win->gameObject().activeSelf());
    EXPECT_FALSE(lose->gameObject().activeSelf());
    EXPECT_FALSE(hud->activeSelf());
    EXPECT_TRUE(store->gameObject().activeSelf());
    // Leaves through the exit button's own click, which also tests its link to the store. The
    // checks after it require that only the screen used for opening returns.
    store->gameObject().GetComponentInChildren<StoreExitButton>()->gameObject().GetComponent<Button>()->Click();
    EXPECT_FALSE(store->gameObject().activeSelf());
    EXPECT_TRUE(hud->activeSelf());
    EXPECT_EQ(win->gameObject().activeSelf(), from == Type::Win);
    EXPECT_EQ(lose->gameObject().activeSelf(), from == Type::Lose);
    // Hides the screen again so the next pass starts with just its own screen showing.
    screen.SetActive(false);
  }
}

TEST_F(StoreLogicTest, EveryOpeningSelectsTheFirstSectionAndDressesTheDollAsThePlayer) {
  OpenFromWin();
  // The doll was built bare, so these meshes can only have come from opening the store.
  EXPECT_EQ(doll.sword->sharedMesh.get(), TestUpgrades::SwordMesh(0));
  EXPECT_EQ(doll.body->sharedMesh.get(), TestUpgrades::SkinMesh(0));
  Tab(1).Click();
  // Cell 2 of the second tab is skin 3. The player must keep skin 0, since a preview is not a
  // purchase.
  Cell(2).SelectButton->Click();  // previews skin 3 on the doll only
  EXPECT_EQ(doll.body->sharedMesh.get(), TestUpgrades::SkinMesh(3));
  EXPECT_EQ(player.body->sharedMesh.get(), TestUpgrades::SkinMesh(0));
  // A tab's image is enabled while its section is the selected one.
  EXPECT_TRUE(TabImage(1).enabled());
  EXPECT_FALSE(TabImage(0).enabled());
  store->CloseUi();
  tw.Step();

  // The first visit ended on another tab with an unbought skin on the doll. Reopening must drop
  // both: first tab selected, first section's cells built, doll back in the player's skin.
  OpenFromWin();
  EXPECT_TRUE(TabImage(0).enabled());
  EXPECT_FALSE(TabImage(1).enabled());
  EXPECT_FALSE(TabImage(2).enabled());
  EXPECT_EQ(Cell(0).Upgrade, TestUpgrades::Sword(0));
  EXPECT_EQ(doll.body->sharedMesh.get(), TestUpgrades::SkinMesh(0));
}

}  // namespace
}  // namespace game
