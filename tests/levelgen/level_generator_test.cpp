// The level generator: the same seed writes the same file, and stays the same file from build to build
// and library to library (the web build's shipped seeds depend on it); two hundred seeds across the
// difficulty range load through the content loader without an error and keep every rule the
// shipped levels keep, checked again here on the loaded level with physics (floor under every hop,
// no wall in the way), and between them use every kind of piece.

#include "levelgen/level_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/game_types.h"
#include "combat/character.h"
#include "level/escape_level.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "level/reach_map.h"
#include "levelgen/generated_level.h"
#include "levelgen/layout_check.h"
#include "levelgen/level_text.h"
#include "platform/assets/assets.h"
#include "platform/assets/content.h"
#include "platform/prefs/prefs.h"
#include "support/test_world.h"

namespace game::test {
namespace {

constexpr float kHop = 4.0f * 0.9f;    // the teleport's range with the levels' margin
constexpr float kSword = 2.5f * 0.9f;  // the player's sword, with a margin

std::uint64_t Fnv1a(const std::string& text, std::uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

TEST(LevelGenerator, TheSameSeedWritesTheSameFile) {
  struct Case {
    std::uint64_t seed;
    int difficulty;
  };
  const Case cases[] = {{1, 1}, {7, 5}, {42, 12}, {1000, 20}, {30007, 30}, {18446744073709551615ull, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + " difficulty " + std::to_string(c.difficulty));
    const std::string first = WriteLevelJson(LevelGenerator::Generate(c.seed, c.difficulty));
    EXPECT_EQ(WriteLevelJson(LevelGenerator::Generate(c.seed, c.difficulty)), first);
    EXPECT_NE(WriteLevelJson(LevelGenerator::Generate(c.seed + 1, c.difficulty)), first) << "the next seed";
    EXPECT_NE(WriteLevelJson(LevelGenerator::Generate(c.seed, c.difficulty % 30 + 1)), first) << "another difficulty";
  }
  // The files of a fixed list of seeds, as this generator writes them on every machine. A change to
  // the generator changes this number on purpose: the endless seeds a build ships
  // (endless_seeds_table.inc, tools/levelgen --endless-seeds) were proven on the old levels and
  // must be proven again.
  std::uint64_t digest = 1469598103934665603ull;
  for (int i = 0; i < 60; ++i)
    digest = Fnv1a(WriteLevelJson(LevelGenerator::Generate(i * 7919 + 1, i % 30 + 1)), digest);
  EXPECT_EQ(digest, 8349155522240099292ull) << digest;
}

TEST(LevelGenerator, DifficultiesOutsideTheRangeAreClamped) {
  EXPECT_EQ(WriteLevelJson(LevelGenerator::Generate(5, 0)), WriteLevelJson(LevelGenerator::Generate(5, 1)));
  EXPECT_EQ(WriteLevelJson(LevelGenerator::Generate(5, 99)), WriteLevelJson(LevelGenerator::Generate(5, 30)));
}

// Levels are loaded into the main scene as the game loads them.
class GeneratedLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTypes();
    ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
    ASSERT_TRUE(LoadFirstScene(tw.world));
    tw.Step(2);
    manager = LevelManager::Instance.get();
    ASSERT_NE(manager, nullptr);
  }
  void TearDown() override { tw.world.Quit(); }
  std::unique_ptr<PrefStore> store = PrefStore::OpenInMemory();
  PrefsInstallScope scope{*store};
  TestWorld tw;
  LevelManager* manager = nullptr;
};

// Two hundred seeds spread over the difficulties: each loads clean, keeps the layout rules, holds the
// enemies its difficulty asks for, and on the loaded floor every enemy has reachable floor in sword
// reach and the exit reachable floor under it.
TEST_F(GeneratedLevels, TwoHundredSeedsLoadCleanAndEveryEnemyAndTheExitAreReachable) {
  std::map<PieceKind, int> pieces;
  for (int i = 0; i < 200; ++i) {
    const std::uint64_t seed = 500 + static_cast<std::uint64_t>(i) * 37;
    const int difficulty = 1 + i * 29 / 199;
    const GeneratedLevel generated = LevelGenerator::Generate(seed, difficulty);
    SCOPED_TRACE(generated.Name() + ": " + generated.PieceList());
    for (PieceKind p : generated.pieces) ++pieces[p];
    ASSERT_EQ(CheckLayout(generated), "");
    // A hard level fights as hard as its difficulty asks: narrow pieces near the start must not
    // leave room for only two or three of its enemies (one short where no layout of the seed fits all).
    EXPECT_GE(static_cast<int>(generated.enemies.size()), LevelGenerator::RecipeFor(difficulty).enemies - 1);
    std::string errors;
    auto root = LoadLevelText(WriteLevelJson(generated), generated.Name() + ".json", Assets::Get(), errors);
    ASSERT_NE(root, nullptr) << errors;
    manager->PlayLevel(*LevelOf(*root));
    tw.Step();
    Level& level = *manager->GetLevelHandl();
    const ReachMap reach(tw.world, level.gameObject(), level.StartPoint->position(), kHop);
    for (int e = 0; e < level.EnemyParent->childCount(); ++e) {
      const Transform& enemy = level.EnemyParent->GetChild(e);
      EXPECT_TRUE(reach.Near(enemy.position(), kSword)) << enemy.gameObject().name();
    }
    EXPECT_TRUE(reach.Near(level.Escape->transform().position(), 0.6f)) << "the exit";
  }
  for (PieceKind kind : {PieceKind::Hall, PieceKind::Turn, PieceKind::SideRoom, PieceKind::Islands,
                         PieceKind::TwoRoutes, PieceKind::Bridge})
    EXPECT_GT(pieces[kind], 0) << PieceName(kind) << " never laid out";
  EXPECT_EQ(tw.log.Count(LogLevel::Error), 0);
  for (const LogEntry& e : tw.log.entries)
    if (e.level == LogLevel::Error) {
      ADD_FAILURE() << e.text;
      break;
    }
}

// The rules refuse what breaks them: each layout below is a good one with one fault.
TEST(LayoutCheck, RefusesALayoutThatBreaksARule) {
  const GeneratedLevel good = LevelGenerator::Generate(11, 8);
  ASSERT_EQ(CheckLayout(good), "");
  struct Case {
    const char* name;
    void (*breakIt)(GeneratedLevel&);
    const char* expected;  // the start of the reason
  };
  const Case cases[] = {
      {"start off the floor",
       [](GeneratedLevel& l) {
         l.start = {0, -400};
       },
       "the start is off the floor"},
      {"no enemy", [](GeneratedLevel& l) { l.enemies.clear(); }, "no enemy"},
      {"enemy on the water",
       [](GeneratedLevel& l) {
         l.enemies[0].at = {l.Bounds().x1 + 50, 50};
       },
       "an enemy off the floor"},
      {"enemy far from the start",
       [](GeneratedLevel& l) {
         const int z1 = l.Bounds().z1 & ~1;
         l.floors.push_back({-30, z1, 30, 460});
         l.enemies[0].at = {0, 430};
       },
       "an enemy further than 20"},
      {"exit past a wide gap",
       [](GeneratedLevel& l) {
         const int z = l.Bounds().z1 + 60;
         l.floors.push_back({-20, z, 20, z + 40});
         l.exit = {0, z + 20};
       },
       "a floor piece further than 2.5"},
      {"exit in a wall",
       [](GeneratedLevel& l) {
         l.walls.push_back({l.exit.x - 10, l.exit.z - 4, l.exit.x + 10, l.exit.z + 4});
       },
       "the exit is off the floor or in a wall"},
      {"exit beyond a spike field too deep to hop",
       [](GeneratedLevel& l) {
         const TenthsRect b = l.Bounds();
         l.spikes.push_back({b.x0 - 10, l.exit.z - 60, b.x1 + 10, l.exit.z - 20});
       },
       "no reachable floor beside the exit"},
      {"a square floor wider than 7 both ways",
       [](GeneratedLevel& l) {
         l.floors.push_back({-40, -40, 40, 40});
       },
       "a floor piece wider than 7 both ways"},
      {"a level longer than 39",
       [](GeneratedLevel& l) {
         const TenthsRect b = l.Bounds();
         l.floors.push_back({-20, b.z1, 20, b.z1 + 2 * ((b.z0 + 402 - b.z1) / 2)});
       },
       "a level longer than 39"},
      {"a coin in a wall",
       [](GeneratedLevel& l) {
         l.walls.push_back({-10, 20, 10, 30});
         l.coins.push_back({0, 25});
       },
       "a coin off the floor or in a wall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeneratedLevel level = good;
    c.breakIt(level);
    const std::string why = CheckLayout(level);
    EXPECT_NE(why, "");
    EXPECT_EQ(why.rfind(c.expected, 0), 0u) << why;
  }
}

}  // namespace
}  // namespace game::test
