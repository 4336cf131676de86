// The bot plays through pointer events only: it wins a small level, gives up one it cannot plan
// (every enemy walled in beyond the sword's reach, an enemy far beyond the floor it plans on, no
// enemy at all) as a loss with the reason, plans a huge floor on a bounded grid, a newcomer whose
// only way runs over a floor off the screen hops across the gap in sight instead, and two runs
// over the same levels end in the same state.

#include "bot/autoplay_bot.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/game_types.h"
#include "bot/level_run.h"
#include "framework/passive_system.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "platform/assets/content.h"
#include "platform/assets/hierarchy_loader.h"
#include "platform/audio/audio.h"
#include "platform/core/random.h"
#include "platform/prefs/prefs.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "support/test_world.h"

namespace game {
namespace {

// One brute ahead of the start, the exit behind it.
constexpr const char* kWinnable = R"({"name": "BotWinnable",
  "components": [{"type": "Level", "StartPoint": "@StartPoint", "Escape": "@Escape#EscapeLevel", "EnemyParent": "@EnemyParent"}],
  "children": [
    {"name": "Floors", "children": [{"template": "FloorTile", "position": [0, 0, 6], "scale": [7, 1, 16]}]},
    {"name": "StartPoint", "position": [0, 0, 0]},
    {"name": "EnemyParent", "children": [
      {"template": "Brute", "name": "Enemy1", "position": [0, 0, 6], "rotation": [0, 180, 0]}]},
    {"template": "Exit", "name": "Escape", "position": [0, 0, 12]}
  ]})";

// The same brute inside a block of wall that no marker may land in: the sword never reaches it.
constexpr const char* kWalledIn = R"({"name": "BotWalledIn",
  "components": [{"type": "Level", "StartPoint": "@StartPoint", "Escape": "@Escape#EscapeLevel", "EnemyParent": "@EnemyParent"}],
  "children": [
    {"name": "Floors", "children": [{"template": "FloorTile", "position": [0, 0, 6], "scale": [9, 1, 16]}]},
    {"name": "StartPoint", "position": [0, 0, 0]},
    {"name": "Walls", "children": [{"template": "Wall", "position": [0, 0, 7], "scale": [7, 1, 7]}]},
    {"name": "EnemyParent", "children": [
      {"template": "Brute", "name": "Enemy1", "position": [0, 0, 7], "rotation": [0, 180, 0]}]},
    {"template": "Exit", "name": "Escape", "position": [0, 0, 13]}
  ]})";

// A brute 3,000 units ahead, on a floor made huge by the test.
constexpr const char* kFarBrute = R"({"name": "BotFarBrute",
  "components": [{"type": "Level", "StartPoint": "@StartPoint", "Escape": "@Escape#EscapeLevel", "EnemyParent": "@EnemyParent"}],
  "children": [
    {"name": "Floors", "children": [{"template": "FloorTile", "position": [0, 0, 0], "scale": [7, 1, 16]}]},
    {"name": "StartPoint", "position": [0, 0, 0]},
    {"name": "EnemyParent", "children": [
      {"template": "Brute", "name": "Enemy1", "position": [0, 0, 3000], "rotation": [0, 180, 0]}]},
    {"template": "Exit", "name": "Escape", "position": [0, 0, 3006]}
  ]})";

// No enemy: the exit, which opens on the last kill, never opens.
constexpr const char* kNoEnemies = R"({"name": "BotNoEnemies",
  "components": [{"type": "Level", "StartPoint": "@StartPoint", "Escape": "@Escape#EscapeLevel", "EnemyParent": "@EnemyParent"}],
  "children": [
    {"name": "Floors", "children": [{"template": "FloorTile", "position": [0, 0, 6], "scale": [7, 1, 16]}]},
    {"name": "StartPoint", "position": [0, 0, 0]},
    {"name": "EnemyParent"},
    {"template": "Exit", "name": "Escape", "position": [0, 0, 12]}
  ]})";

// Two islands beside a long floor, a thrower on each and one at the floor's far end. Once the
// islands are cleared the newcomer stands on the right-hand one, 3.4 from the floor: every chain
// inside 0.9 of the ring runs back over the left-hand island, which the camera leaves off the
// screen, while the floor behind shows within the whole ring.
constexpr const char* kIslands = R"({"name": "BotIslands",
  "components": [{"type": "Level", "StartPoint": "@StartPoint", "Escape": "@Escape#EscapeLevel", "EnemyParent": "@EnemyParent"}],
  "children": [
    {"name": "Floors", "children": [
      {"template": "FloorTile", "position": [0, 0, 3], "scale": [6, 1, 10]},
      {"template": "FloorTile", "position": [-3.5, 0, 10], "scale": [13, 1, 4]},
      {"template": "FloorTile", "position": [-7.1, 0, 14.9], "scale": [3, 1, 3]},
      {"template": "FloorTile", "position": [-2.7, 0, 16.9], "scale": [3, 1, 3]},
      {"template": "FloorTile", "position": [0, 0, 21.2], "scale": [1.6, 1, 5.6]},
      {"template": "FloorTile", "position": [0, 0, 28.5], "scale": [7, 1, 9]}]},
    {"name": "StartPoint", "position": [-6.5, 0, 9.2]},
    {"name": "EnemyParent", "children": [
      {"template": "Thrower", "name": "Enemy1", "position": [2, 0, 10], "rotation": [0, 180, 0]},
      {"template": "Thrower", "name": "Enemy2", "position": [-7.1, 0, 14.9], "rotation": [0, 180, 0]},
      {"template": "Thrower", "name": "Enemy3", "position": [-2.7, 0, 16.9], "rotation": [0, 180, 0]}]},
    {"template": "Exit", "name": "Escape", "position": [0, 0, 31]}
  ]})";

class AutoplayBotTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterAllTypes();
    ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  }

  // A level template built from `json` with the shipped templates.
  static std::unique_ptr<GameObject> BuildLevel(const char* json) {
    ContentErrors errors;
    AssetLoadContext context(Assets::Get(), errors, "fixture.json");
    auto level = LoadHierarchy(Json::parse(json), context, "Fixture");
    EXPECT_TRUE(errors.empty());
    return level;
  }

  struct Outcome {
    AutoplayBot::Outcome outcome = AutoplayBot::Outcome::Playing;
    float seconds = 0;
    int teleports = 0;
    std::string gaveUp;
    std::size_t mostPlanCells = 0;  // the largest grid a plan was made on
  };

  // The shipped main scene playing `level` alone, the bot at the controls, for at most `limit` s.
  Outcome Play(GameObject& level, float limitSeconds, const BotProfile& profile = BotProfile::Expert()) {
    auto store = PrefStore::OpenInMemory();
    PrefsInstallScope installed(*store);
    World world;
    MakeHeadless(world, "test");
    EXPECT_TRUE(LoadFirstScene(world));
    LevelManager* lm = LevelManager::Instance.get();
    EXPECT_TRUE(lm);
    if (!lm) return {};
    lm->Levels = {Ref<Level>(level.GetComponent<Level>())};
    Random::Shared().Seed(profile.seed);
    AutoplayBot bot(AutoplayBot::Mode::OneLevel, profile);
    Outcome out;
    for (long frame = 1;
         out.outcome == AutoplayBot::Outcome::Playing && bot.gaveUp().empty() && world.time.time < limitSeconds;
         ++frame) {
      float delta = test::TestWorld::kFrame;
      bot.BeforeStep(world, frame, delta);
      world.Step(delta);
      out.outcome = AutoplayBot::ReadOutcome(world);
      out.mostPlanCells = std::max(out.mostPlanCells, bot.lastPlanCells());
    }
    out.seconds = world.time.time;
    out.teleports = bot.teleports();
    out.gaveUp = bot.gaveUp();
    world.Quit();
    return out;
  }
};

TEST_F(AutoplayBotTest, WinsASmallLevelThroughPointerEvents) {
  auto level = BuildLevel(kWinnable);
  ASSERT_TRUE(level);
  const Outcome out = Play(*level, 60);
  EXPECT_EQ(out.outcome, AutoplayBot::Outcome::Won) << "after " << out.seconds << " s";
  EXPECT_GE(out.teleports, 2);  // to the brute, then into the exit
}

// A level it cannot plan is given up, well before the time a level may take, with the reason.
TEST_F(AutoplayBotTest, GivesUpALevelItCannotPlanWithTheReason) {
  struct Case {
    const char* name;
    const char* json;
    float floorScale;  // of the floor tile, across and along; 0: as built
    const char* reason;
  };
  const Case cases[] = {
      {"walled in", kWalledIn, 0, "no chain of hops reaches the nearest enemy"},
      // 10,000 units square, the brute 3,000 ahead: far past the grid round the character.
      {"huge floor, enemy far away", kFarBrute, 10000,
       "the nearest enemy lies beyond the floor planned round the character"},
      {"no enemies", kNoEnemies, 0, "no enemy left to fight and the exit is shut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto level = BuildLevel(c.json);
    ASSERT_TRUE(level);
    if (c.floorScale > 0) level->transform().Find("Floors")->GetChild(0).SetLocalScale({c.floorScale, 1, c.floorScale});
    const Outcome out = Play(*level, 60);
    EXPECT_NE(out.outcome, AutoplayBot::Outcome::Won);
    EXPECT_EQ(out.gaveUp, c.reason);
    EXPECT_LT(out.seconds, 20);
    EXPECT_LE(out.mostPlanCells, 4096u);
  }
}

// On a floor far larger than the grid, the grid round the character still wins a level.
TEST_F(AutoplayBotTest, WinsOnAHugeFloorPlanningRoundTheCharacter) {
  auto level = BuildLevel(kWinnable);
  ASSERT_TRUE(level);
  level->transform().Find("Floors")->GetChild(0).SetLocalScale({10000, 1, 10000});
  const Outcome out = Play(*level, 60);
  EXPECT_EQ(out.outcome, AutoplayBot::Outcome::Won) << out.gaveUp;
  EXPECT_GT(out.mostPlanCells, 1000u);
  EXPECT_LE(out.mostPlanCells, 4096u);
}

// A person does not wait out the clock because the way they would take shows no landing on the
// screen: they hop across the gap to the floor in sight, with the whole ring.
TEST_F(AutoplayBotTest, ANewcomerWhoseWayRunsOffTheScreenHopsAcrossTheGapInSight) {
  for (unsigned seed : {1u, 2u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    BotProfile newcomer = BotProfile::Newcomer();
    newcomer.seed = seed;
    auto level = BuildLevel(kIslands);
    ASSERT_TRUE(level);
    const Outcome out = Play(*level, 40, newcomer);
    EXPECT_EQ(out.outcome, AutoplayBot::Outcome::Won) << "after " << out.seconds << " s";
  }
}

TEST(AutoplayBotLevels, TwoRunsOverTheSameLevelsEndInTheSameState) {
  RegisterAllTypes();
  ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  LevelRunConfig config;
  config.firstLevel = 1;
  config.lastLevel = 3;
  const auto first = PlayLevels(config);
  const auto second = PlayLevels(config);
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 3u);
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(first[i].level);
    EXPECT_EQ(first[i].stateHash, second[i].stateHash);
    EXPECT_EQ(first[i].teleports, second[i].teleports);
    EXPECT_EQ(first[i].seconds, second[i].seconds);
  }
}

}  // namespace
}  // namespace game
