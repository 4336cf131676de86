// One broken level never stops the game: a level whose own file is broken (a number beyond a
// float, more objects than a file may copy) keeps an empty place in the level list, its error
// names it, the level after it is played and the progress moves there, the level table marks it
// as not loaded, and the level sheet gives it a tile saying so. A broken template that levels share
// still stops the start: the first scene cannot load, and the template's error says why.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/game_types.h"
#include "bot/level_run.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "level/level_sheet.h"
#include "platform/assets/content.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "save/save_prefs.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

// The game's content, with files replaced or edited.
class BrokenLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTypes();
    fs::copy(GAME_SOURCE_ASSETS_DIR, content, fs::copy_options::recursive);
  }
  void TearDown() override { world().Quit(); }

  // Replaces the first `from` in `file` (under the content folder) by `to`.
  void Edit(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = ReadFile(content / file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    WriteFile(content / file, text.replace(at, from.size(), to));
  }
  bool Logged(const std::string& text) const {
    for (const LogEntry& e : tw.log.entries)
      if (e.text.find(text) != std::string::npos) return true;
    return false;
  }
  World& world() { return tw.world; }

  TempFolder folder;
  fs::path content = folder / "assets";
  std::unique_ptr<PrefStore> store = PrefStore::OpenInMemory();
  PrefsInstallScope scope{*store};
  TestWorld tw;
};

TEST_F(BrokenLevel, ALevelThatFailsToLoadIsSkippedAndTheNextOneIsPlayed) {
  Edit("levels/Level2.json", R"({"name": "StartPoint", "position": [0, 0, 0]})",
       R"({"name": "StartPoint", "position": [0, 1e39, 0]})");
  EXPECT_FALSE(LoadContent(content));
  SavePrefs::SetLevelsProgress(1);
  ASSERT_TRUE(LoadFirstScene(world())) << "one broken level does not stop the game";
  tw.Step(3);
  LevelManager* manager = LevelManager::Instance.get();
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->Levels.size(), 60u) << "the list keeps its order";
  EXPECT_TRUE(manager->Levels[0] && manager->Levels[2]);
  EXPECT_FALSE(manager->Levels[1]);
  EXPECT_TRUE(Logged("levels/Level2.json#/children/1/position/1: expected a finite number"));
  EXPECT_TRUE(Logged("LevelManager: level 2 failed to load; playing level 3 instead"));
  ASSERT_TRUE(manager->_levelHandler);
  EXPECT_EQ(manager->_levelHandler->gameObject().name().rfind("Level3", 0), 0u);
  EXPECT_EQ(SavePrefs::LevelsProgress(), 2) << "a win here moves on to level 4";
}

// The level table and the level sheet, each reading the game the way their command does.
TEST_F(BrokenLevel, TheLevelTableAndTheSheetMarkTheLevelThatFailed) {
  Edit("levels/Level2.json", R"({"name": "StartPoint", "position": [0, 0, 0]})",
       R"({"name": "StartPoint", "position": [0, 1e39, 0]})");
  EXPECT_FALSE(LoadContent(content));
  // Level 2 is not loaded, not played as a win of level 3.
  const std::vector<LevelResult> rows = PlayLevels({.scene = "", .firstLevel = 2, .lastLevel = 2});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].loadFailed);
  EXPECT_FALSE(rows[0].won);
  const PlayedGame game = ReadPlayedGame(Assets::Get());
  ASSERT_EQ(game.levels.size(), 60u);
  EXPECT_FALSE(game.levels[1]) << "the sheet keeps its place, to mark it";
  EXPECT_EQ(game.levels[2].name(), "Level3");
}

TEST_F(BrokenLevel, MoreObjectsThanAFileMayCopyIsALevelSkipped) {
  std::string brutes;
  for (int i = 0; i < 5000; ++i)
    brutes += std::string(i ? ", " : "") + R"({"template": "Brute", "position": [0, 0, 30]})";
  Edit("levels/Level1.json", R"({"name": "EnemyParent", "children": [)",
       R"({"name": "EnemyParent", "children": [)" + brutes + ", ");
  EXPECT_FALSE(LoadContent(content));
  ASSERT_TRUE(LoadFirstScene(world()));
  tw.Step(3);
  LevelManager* manager = LevelManager::Instance.get();
  ASSERT_TRUE(manager && manager->_levelHandler);
  EXPECT_FALSE(manager->Levels[0]);
  EXPECT_TRUE(Logged("levels/Level1.json#/children/2/children/"));
  EXPECT_TRUE(Logged("objects copied from templates in one file"));
  EXPECT_EQ(manager->_levelHandler->gameObject().name().rfind("Level2", 0), 0u);
}

TEST_F(BrokenLevel, ABrokenSharedTemplateStillStopsTheStart) {
  Edit("templates/Brute.json", R"("_maxHP": 80)", R"("_maxHP": "lots")");
  EXPECT_FALSE(LoadContent(content));
  EXPECT_FALSE(LoadFirstScene(world()));
  EXPECT_TRUE(Logged("templates/Brute.json#/components/1/_maxHP: expected a number, got the string \"lots\""));
  EXPECT_TRUE(Logged("scene \"main\" could not be loaded"));
}

}  // namespace
}  // namespace game::test
