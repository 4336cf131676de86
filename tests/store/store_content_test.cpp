// The shipped store: every upgrade is sold in one section of the store screen and looks like no
// other, has its own icon region of the icon atlas, the prices rise within a section from a free
// starting item, and in the store demo scene the win screen's store button opens the written-out
// store screen and gets it back.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/game_types.h"
#include "level/lose_ui.h"
#include "level/main_ui.h"
#include "level/victory_ui.h"
#include "platform/assets/content.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/world.h"
#include "store/shop_button.h"
#include "store/store_cell.h"
#include "store/store_exit_button.h"
#include "store/store_logic.h"
#include "store/store_section.h"
#include "store/upgrade.h"

namespace game {
namespace {

class StoreContentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterAllTypes();
    // Takes in what the load logs and ends with this function, so those lines stay out of the
    // counts of each test's own log.
    LogCapture quiet;
    ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  }
  LogCapture log;
};

TEST_F(StoreContentTest, EveryUpgradeIsSoldOnceLooksLikeNoOtherAndHasItsOwnIcon) {
  const GameObject* screen = Assets::Get().FindTemplate("StoreScreen");
  ASSERT_NE(screen, nullptr);
  std::vector<StoreSection*> sections;
  screen->GetComponentsInChildren(sections, true);
  ASSERT_EQ(sections.size(), 3u);
  std::map<std::string, int> sold;
  for (StoreSection* s : sections) {
    SCOPED_TRACE(s->gameObject().name());
    EXPECT_LE(s->UpgradeList.size(), 12u) << "more upgrades than cells";
    // at() throws on an empty section, so the index 0 on the next line is valid.
    TypesUpgrades kind = s->UpgradeList.at(0)->Type;
    EXPECT_EQ(s->UpgradeList[0]->Cost, 0) << "the first item of a section is the free starting one";
    for (std::size_t i = 0; i < s->UpgradeList.size(); ++i) {
      const AssetRef<Upgrade>& u = s->UpgradeList[i];
      // Counted by name: an upgrade offered twice reaches 2, and one no section offers reads as 0
      // below, since the map creates the entry on lookup.
      ++sold[u.name()];
      EXPECT_EQ(u->Type, kind) << u.name();
      if (i > 0) {
        EXPECT_GT(u->Cost, s->UpgradeList[i - 1]->Cost) << u.name();
      }
    }
  }
  std::map<TypesUpgrades, int> perKind;
  // Addresses of meshes and of effect objects share one set, hence the untyped pointer.
  std::set<const void*> looks;
  std::set<std::pair<float, float>> iconRegions;
  // Walks the registry, not the sections, so an upgrade that is defined but not sold is found as
  // well.
  for (const AssetRef<Upgrade>& u : Assets::Get().FindAll<Upgrade>()) {
    SCOPED_TRACE(u.name());
    EXPECT_EQ(sold[u.name()], 1);
    ++perKind[u->Type];
    // Stays null if the upgrade's mesh or effect is unset, and that fails on its own line apart
    // from the duplicate check.
    const void* look = nullptr;
    if (auto* s = dynamic_cast<const UpgradeSword*>(u.get())) look = s->SwordMesh.get();
    if (auto* h = dynamic_cast<const UpgradeHero*>(u.get())) look = h->HeroMesh.get();
    if (auto* t = dynamic_cast<const UpgradeTp*>(u.get())) look = t->TpEffectPref.get();
    EXPECT_NE(look, nullptr);
    EXPECT_TRUE(looks.insert(look).second) << "shares its look with another upgrade";
    ASSERT_TRUE(u->Icon);
    EXPECT_EQ(u->Icon->texture, "upgrade_icons.png");
    // Only the corner of the region is compared, which works because every icon has to come from
    // the one atlas checked above.
    EXPECT_TRUE(iconRegions.insert({u->Icon->uv.x, u->Icon->uv.y}).second) << "shares its icon";
  }
  EXPECT_GE(perKind[TypesUpgrades::Sword], 6);
  EXPECT_GE(perKind[TypesUpgrades::Skin], 6);
  EXPECT_GE(perKind[TypesUpgrades::Tp], 4);
}

TEST_F(StoreContentTest, TheWrittenOutStoreScreenOpensFromTheWinScreenAndGivesItBack) {
  // Declared before the world, so they are destroyed after it: the world goes first, then the
  // installation, then the store.
  auto prefs = PrefStore::OpenInMemory();
  PrefsInstallScope scope(*prefs);
  World world;
  ASSERT_TRUE(LoadScene(world, "store_demo"));
  world.Step(1.0f / 60);
  std::vector<ShopButton*> buttons;
  for (std::size_t i = 0; i < world.rootCount(); ++i) world.root(i).GetComponentsInChildren(buttons, true);
  ASSERT_FALSE(buttons.empty());
  for (ShopButton* shop : buttons) {
    SCOPED_TRACE(shop->Type == ShopButton::TypeShopButton::Win ? "Win" : "Lose");
    ASSERT_TRUE(shop->mainUi);
    MainUi& ui = *shop->mainUi;
    ASSERT_TRUE(ui.StoreUi && ui.WinUi && ui.LoseUi && ui.GameUi);
    GameObject& result =
        shop->Type == ShopButton::TypeShopButton::Win ? ui.WinUi->gameObject() : ui.LoseUi->gameObject();
    // Shown by hand, as no level is played here; the click must then hide it and the exit must
    // bring back this same screen, win or lose.
    result.SetActive(true);
    shop->gameObject().GetComponent<Button>()->Click();
    StoreLogic& store = *StoreLogic::Of(ui);
    EXPECT_TRUE(store.gameObject().activeInHierarchy());
    EXPECT_FALSE(result.activeSelf());
    ASSERT_EQ(store.cells().size(), 12u);
    // Each opening has to start from the same first cell, whichever button opened the store.
    EXPECT_EQ(store.cells()[0]->Upgrade.name(), "SwordBasic");
    store.gameObject().GetComponentInChildren<StoreExitButton>()->gameObject().GetComponent<Button>()->Click();
    EXPECT_TRUE(result.activeSelf());
    EXPECT_TRUE(ui.GameUi->activeSelf());
    EXPECT_FALSE(store.gameObject().activeSelf());
    // Hides the screen again so the next button starts from the same state.
    result.SetActive(false);
    world.Step(1.0f / 60);
  }
  EXPECT_EQ(log.Count(LogLevel::Exception), 0);
  world.Quit();
}

}  // namespace
}  // namespace game
