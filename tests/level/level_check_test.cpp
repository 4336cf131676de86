// The content check's warnings for levels no player can win: an enemy of 0 HP or less, no
// enemies, the start or the exit off the floor, an enemy or the exit out of reach in hops. Each
// case is a small level of the game's own templates; a level a player can win has no warning, and
// `--check-content` fails on a warning naming the level's file.

#include "level/level_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "platform/assets/content.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "support/case_names.h"
#include "support/temp_folder.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

// A level of floor from z = -2 to 14 (7 wide), a start at the origin and the exit at z = 12;
// `enemies` are EnemyParent's children, `extra` more root children.
std::string LevelText(const std::string& enemies, const std::string& extra = "", const std::string& start = "[0, 0, 0]",
                      const std::string& exit = "[0, 0, 12]") {
  return R"({"components": [{"type": "Level", "StartPoint": "@StartPoint", "Escape": "@Escape#EscapeLevel",
       "EnemyParent": "@EnemyParent"}], "children": [
    {"name": "Floors", "children": [{"template": "FloorTile", "position": [0, 0, 6], "scale": [7, 1, 16]})" +
         extra + R"(]},
    {"name": "StartPoint", "position": )" +
         start + R"(},
    {"name": "EnemyParent", "children": [)" +
         enemies + R"(]},
    {"template": "Exit", "name": "Escape", "position": )" +
         exit + "}]}";
}
const std::string kBrute = R"({"template": "Brute", "name": "Enemy1", "position": [0, 0, 6]})";
std::string BruteWithHp(const char* hp) {
  return std::string(
             R"({"template": "Brute", "name": "Enemy1", "position": [0, 0, 6], "overrides": {"#AbilityHealth": {"_maxHP": )") +
         hp + "}}}";
}
// A second floor island from z = 30 to 40, far beyond a hop from the first.
const std::string kIsland = R"(, {"template": "FloorTile", "position": [0, 0, 35], "scale": [7, 1, 10]})";

struct UnwinnableCase {
  const char* name;
  std::string level;
  std::vector<std::string> warnings;
};
void PrintTo(const UnwinnableCase& c, std::ostream* os) { *os << c.name; }

const UnwinnableCase kCases[] = {
    {"winnable", LevelText(kBrute), {}},
    {"zero HP",
     LevelText(BruteWithHp("0")),
     {"enemy Enemy1 has 0 HP: at 0 or less it cannot be killed, so the exit never opens"}},
    {"negative HP",
     LevelText(BruteWithHp("-5")),
     {"enemy Enemy1 has -5 HP: at 0 or less it cannot be killed, so the exit never opens"}},
    {"no enemies", LevelText(""), {"no enemies: the exit opens on the last kill, so it never opens"}},
    {"start off the floor",
     LevelText(kBrute, "", "[0, 0, -6]"),
     {"the start point (0.0, 0.0, -6.0) is not on the floor"}},
    {"start above the floor",
     LevelText(kBrute, "", "[0, 3, 0]"),
     {"the start point (0.0, 3.0, 0.0) is not on the floor"}},
    {"exit off the floor",
     LevelText(kBrute, "", "[0, 0, 0]", "[0, 0, 22]"),
     {"the exit (0.0, 0.0, 22.0) is not on the floor",
      "the exit at (0.0, 0.0, 22.0) cannot be reached in hops of 3.6 from the start"}},
    {"enemy beyond a gap",
     LevelText(R"({"template": "Brute", "name": "Far", "position": [0, 0, 36]})", kIsland),
     {"enemy Far at (0.0, 0.0, 36.0) cannot be reached: no floor within the sword's reach (2.2) is reached from the "
      "start in hops of 3.6"}},
    {"exit beyond a gap",
     LevelText(kBrute, kIsland, "[0, 0, 0]", "[0, 0, 38]"),
     {"the exit at (0.0, 0.0, 38.0) cannot be reached in hops of 3.6 from the start"}},
};

class UnwinnableLevels : public ::testing::TestWithParam<UnwinnableCase> {
 protected:
  // The game's content once, with every case's level added under its test name.
  static void SetUpTestSuite() {
    RegisterAllTypes();
    folder = new TempFolder;
    fs::copy(GAME_SOURCE_ASSETS_DIR, *folder / "assets", fs::copy_options::recursive);
    for (const UnwinnableCase& c : kCases)
      WriteFile(*folder / "assets" / "levels" / (TestNameOf(c.name) + ".json"), c.level);
    LogCapture quiet(true);
    ASSERT_TRUE(LoadContent(*folder / "assets"));
  }
  static void TearDownTestSuite() { delete folder; }
  static TempFolder* folder;
};
TempFolder* UnwinnableLevels::folder = nullptr;

TEST_P(UnwinnableLevels, EachWayALevelCannotBeWonIsOneWarning) {
  const UnwinnableCase& c = GetParam();
  const GameObject* level = Assets::Get().FindLevel(TestNameOf(c.name));
  ASSERT_NE(level, nullptr);
  LogCapture quiet(true);
  World world;
  GameObject& copy = world.Instantiate(*level);
  // The game's teleport range of 4 and sword reach of 2.5, less the margins levels keep to.
  EXPECT_EQ(FindUnwinnable(world, copy, PlayerReach::Of(4, 2.5f)), c.warnings);
  world.Quit();
}

INSTANTIATE_TEST_SUITE_P(Levels, UnwinnableLevels, ::testing::ValuesIn(kCases), CaseNames());

// The check runs on the levels the game plays: a 0-HP brute in level 2 is a warning line naming
// its file, and the check fails.
TEST(LevelContentCheck, AWarningNamesTheLevelsFileAndFailsTheCheck) {
  RegisterAllTypes();
  TempFolder folder;
  const fs::path content = folder / "assets";
  fs::copy(GAME_SOURCE_ASSETS_DIR, content, fs::copy_options::recursive);
  WriteFile(content / "levels" / "Level2.json", LevelText(BruteWithHp("0")));
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(CheckContent(content, out), 1);
  std::rewind(out);
  std::string text;
  for (int ch; (ch = std::fgetc(out)) != EOF;) text += static_cast<char>(ch);
  std::fclose(out);
  EXPECT_NE(text.find("levels/Level2.json: warning: level Level2: enemy Enemy1 has 0 HP"), std::string::npos) << text;
  EXPECT_NE(text.find("content: 0 errors and 1 warning in"), std::string::npos) << text;
}

}  // namespace
}  // namespace game::test
