// The authored fight: the shipped player, brutes and thrower, the pools and the combat arena,
// loaded through the content loader and played headless until every enemy has fallen.

#include <gtest/gtest.h>

#include "app/game_types.h"
#include "combat_fixture.h"
#include "level/escape_level.h"
#include "platform/assets/assets.h"
#include "platform/assets/content.h"
#include "platform/core/app_paths.h"

namespace game {
namespace {

using namespace game::test;

class CombatScene : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTypes();
    LoadContent(FindAssetsDir({}, GAME_SOURCE_ASSETS_DIR));
    for (const char* name : {"Player", "Brute", "Thrower", "CombatPools", "DeadBrute", "DeadThrower"})
      ASSERT_NE(Assets::Get().FindTemplate(name), nullptr) << name;
    ASSERT_NE(Assets::Get().FindLevel("CombatArena"), nullptr);
  }

  // The player, the pools and a level manager loading the arena.
  void Build() {
    GameObject& pools = world.Instantiate(*Assets::Get().FindTemplate("CombatPools"));
    (void)pools;
    player = world.Instantiate(*Assets::Get().FindTemplate("Player")).GetComponent<Character>();
    GameObject& m = world.CreateGameObject("LevelManager");
    m.SetActive(false);
    manager = &m.AddComponent<LevelManager>();
    manager->Player = player;
    manager->InstancePool = &world.CreateGameObject("InstancePool");
    manager->Levels.push_back(Assets::Get().FindLevel("CombatArena")->GetComponent<Level>());
    m.SetActive(true);
    tw.Step();                   // the manager loads the arena
    manager->StartLevel = true;  // as the player's first aim
  }

  std::unique_ptr<PrefStore> store = PrefStore::OpenInMemory();
  PrefsInstallScope scope{*store};
  TestWorld tw;
  World& world = tw.world;
  Character* player = nullptr;
  LevelManager* manager = nullptr;
};

// The player jumps next to the next standing enemy whenever its sword has nothing in reach, as a
// teleport would; the fight ends with every enemy down as a ragdoll body under the level's root, the
// exit open and the player alive but hurt by the thrower's balls and the brutes' cleavers.
TEST_F(CombatScene, ThePlayerFellsABruteAndAThrowerWhoFallAsRagdollsUnderTheLevel) {
  Build();
  Level& level = *manager->_levelHandler;
  Transform& enemies = *level.EnemyParent;
  ASSERT_EQ(manager->enemyRest, 3);
  auto& melee = *player->GetAbility<AbilityAttackMelee>();
  auto& health = *player->GetAbility<AbilityHealth>();
  int frames = 0;
  int nextJump = 90;
  for (; frames < 60 * 30 && manager->enemyRest > 0; ++frames) {
    // With nothing in reach it jumps to the next standing enemy, at most every three seconds, so
    // the thrower, which sees the player only once it fights the second brute, gets to throw.
    if (frames >= nextJump && !melee._haveTarget) {
      Character* next = nullptr;
      for (int i = 0; i < enemies.childCount() && !next; ++i)
        if (enemies.GetChild(i).gameObject().activeSelf())
          next = enemies.GetChild(i).gameObject().GetComponent<Character>();
      if (next) {
        player->transform().SetPosition(next->transform().position() + Vec3(0, 0, -1.6f));
        melee.isCD = false;
        nextJump = frames + 180;
      }
    }
    tw.Step();
  }
  EXPECT_EQ(manager->enemyRest, 0) << "after " << frames << " frames";
  EXPECT_EQ(manager->_enemyKilled, 3);
  EXPECT_TRUE(level.Escape->gameObject().activeSelf());
  int bodies = 0;
  for (int i = 0; i < level.transform().childCount(); ++i)
    if (auto* body = level.transform().GetChild(i).gameObject().GetComponent<game::Ragdoll>()) {
      ++bodies;
      EXPECT_TRUE(body->gameObject().activeInHierarchy());
    }
  EXPECT_EQ(bodies, 3);
  for (int i = 0; i < enemies.childCount(); ++i) EXPECT_FALSE(enemies.GetChild(i).gameObject().activeSelf());
  EXPECT_GT(health.HP(), 0);
  EXPECT_LT(health.HP(), health.MaxHP());
  EXPECT_GE(tw.log.Count(LogLevel::Info, "Reg"), 1) << "a water ball landed";
  EXPECT_EQ(tw.log.Count(LogLevel::Exception), 0);
  // Unloading the level takes the bodies and effects with it, quietly.
  Destroy(level.gameObject());
  tw.Step();
  world.Quit();
  EXPECT_EQ(tw.log.Count(LogLevel::Exception), 0);
}

}  // namespace
}  // namespace game
