// Purchases survive a restart: the store demo scene is played with the scripted touches of
// tools/store_demo_input.txt (open the store from the win screen, buy a sword and a skin, leave),
// the game quits, and a second run on the same data folder finds both bought and equipped, the
// coins reduced by their prices and the records stored in their exact text.

#include <gtest/gtest.h>

#include "app/game_types.h"
#include "combat/character.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/assets/content.h"
#include "platform/input/scripted_input.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/temp_folder.h"
#include "platform/render/mesh_filter.h"
#include "save/player_save.h"
#include "save/save_manager.h"
#include "save/save_prefs.h"
#include "save/store_save.h"
#include "store/ability_upgrade.h"
#include "store/ability_visual.h"
#include "support/test_world.h"

namespace game {
namespace {

// One run of the game on the data folder: the store demo scene, headless, `frames` frames.
class GameRun {
 public:
  GameRun(const std::filesystem::path& folder, long frames, ScriptedInput* script) : store(PrefStore::Open(folder)) {
    PrefsInstallScope scope(*store);
    World world;
    CommitPrefsEachFrame(world);
    if (!LoadScene(world, "store_demo")) {
      ADD_FAILURE() << "the store demo scene does not load";
      return;
    }
    for (long f = 1; f <= frames; ++f) {
      if (script) script->Feed(f, world.input);
      world.Step(test::TestWorld::kFrame);
    }
    Inspect(world);
    world.Quit();
  }

  // What the run left, read before it quits.
  void Inspect(World& world) {
    money = SavePrefs::Money();
    GameObject* player = world.Find("Player");
    AbilityUpgrade* upgrades = player ? player->GetComponent<AbilityUpgrade>() : nullptr;
    if (!upgrades) return ADD_FAILURE() << "no player with AbilityUpgrade";
    for (TypesUpgrades kind : {TypesUpgrades::Sword, TypesUpgrades::Skin})
      if (AbilityUpgrade::UpgradeData* e = upgrades->GetUpgrade(kind)) equipped.push_back(e->Upgrade.name());
    AbilityVisual& visual = *player->GetComponent<AbilityVisual>();
    swordMesh = visual.GetVisual(TypesUpgrades::Sword)->MeshFilter->sharedMesh.name();
    bodyMesh = visual.GetVisual(TypesUpgrades::Skin)->Mesh->sharedMesh.name();
    for (const char* name : {"SwordLeaf", "SkinSlim"})
      if (StoreSave::Instance->CheckSave(name)) bought.push_back(name);
    playerText = Prefs::GetString(SaveManager::KeyOf<PlayerSave::PlayerSaveData>());
    cellsText = Prefs::GetString(SaveManager::KeyOf<StoreSave::SaveUnlockedCells>());
  }

  std::unique_ptr<PrefStore> store;
  int money = 0;
  std::vector<std::string> equipped, bought;
  std::string swordMesh, bodyMesh, playerText, cellsText;
};

TEST(StoreRestartTest, ABoughtSwordAndSkinAreStillOwnedAndEquippedAfterARestart) {
  RegisterAllTypes();
  LogCapture log;
  ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  std::string error;
  auto script = ScriptedInput::Load(std::string(GAME_SOURCE_ASSETS_DIR) + "/../tools/store_demo_input.txt", &error);
  ASSERT_TRUE(script) << error;
  const int price = PlayerSave::GetConfUpgrade("SwordLeaf")->Cost + PlayerSave::GetConfUpgrade("SkinSlim")->Cost;
  test::TempFolder data;

  { GameRun first(data.path, 100, &script.value()); }
  GameRun second(data.path, 2, nullptr);

  EXPECT_EQ(second.money, 100 - price);
  EXPECT_EQ(second.equipped, (std::vector<std::string>{"SwordLeaf", "SkinSlim"}));
  EXPECT_EQ(second.bought, (std::vector<std::string>{"SwordLeaf", "SkinSlim"}));
  EXPECT_EQ(second.swordMesh, "LeafBlade");
  EXPECT_EQ(second.bodyMesh, "SlimBody");
  EXPECT_EQ(second.playerText,
            "{\n"
            "  \"SaveUpgrades\": [\n"
            "    {\n"
            "      \"Type\": 0,\n"
            "      \"UpgradeName\": \"SwordLeaf\"\n"
            "    },\n"
            "    {\n"
            "      \"Type\": 1,\n"
            "      \"UpgradeName\": \"SkinSlim\"\n"
            "    },\n"
            "    {\n"
            "      \"Type\": 2,\n"
            "      \"UpgradeName\": \"TpBlue\"\n"
            "    }\n"
            "  ],\n"
            "  \"NeedSave\": false\n"
            "}");
  EXPECT_EQ(second.cellsText,
            "{\n  \"NameCells\": [\n    \"SwordLeaf\",\n    \"SkinSlim\"\n  ],\n  \"NeedSave\": false\n}");
}

}  // namespace
}  // namespace game
