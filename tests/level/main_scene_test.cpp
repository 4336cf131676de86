// The shipped content plays: in the main scene a bot hops to each enemy of the tutorial level in
// turn, lets the sword work, and teleports into the exit once it opens; the tutorial arrow moves on
// with every kill and the win screen shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/game_types.h"
#include "combat/ability_health.h"
#include "combat/character.h"
#include "level/escape_level.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "level/main_ui.h"
#include "level/tutor_arrows.h"
#include "level/victory_ui.h"
#include "platform/assets/content.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "save/save_prefs.h"
#include "support/test_world.h"

namespace game {
namespace {

class Bot {
 public:
  explicit Bot(World& w) : world(w) {}

  Vec3 Position() const { return LevelManager::Instance->Player->transform().position(); }
  // Teleports towards `goal` in hops the teleport can make, until within `near` of it.
  void HopTo(Vec3 goal, float near) {
    for (int hop = 0; hop < 8 && math::Distance(Position(), goal) > near; ++hop) {
      const Vec3 from = Position();
      const Vec3 way = goal - from;
      const float length = std::min(glm::length(way), 3.2f);
      AimAndRelease(from + way / glm::length(way) * length);
    }
  }
  void AimAndRelease(Vec3 floorPoint) {
    const Vec3 p = Camera::main(world)->WorldToScreenPoint(floorPoint);
    world.input.Queue({InputEventKind::PointerDown, {p.x, p.y}, 0});
    Step(4);
    world.input.Queue({InputEventKind::PointerUp, {p.x, p.y}, 0});
    Step(30);  // the camera catches up
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) world.Step(test::TestWorld::kFrame);
  }
  World& world;
};

TEST(MainScene, TheTutorialLevelCanBeWon) {
  RegisterAllTypes();
  ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  auto store = PrefStore::OpenInMemory();
  PrefsInstallScope scope(*store);
  test::TestWorld t;
  CommitPrefsEachFrame(t.world);
  ASSERT_TRUE(LoadFirstScene(t.world));
  Bot bot(t.world);
  bot.Step(5);
  LevelManager& manager = *LevelManager::Instance;
  Level& level = *manager._levelHandler;
  ASSERT_TRUE(level.Tutor);
  TutorArrows& tutor = *level.Tutor;
  ASSERT_EQ(tutor.tutors.size(), 3u);
  for (std::size_t i = 0; i < tutor.tutors.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(tutor.tutors[i].TutorArrow->activeSelf());
    Character& enemy = *tutor.tutors[i].Enemy;
    AbilityHealth& health = *enemy.GetAbility<AbilityHealth>();
    const Vec3 at = enemy.transform().position();
    bot.HopTo(at - Vec3(0, 0, 1.4f), 0.6f);
    for (int s = 0; s < 10 * 60 && health.HP() > 0; ++s) bot.Step(1);
    ASSERT_LE(health.HP(), 0) << "the sword did not kill enemy " << i;
  }
  ASSERT_TRUE(level.Escape->gameObject().activeSelf());
  EXPECT_TRUE(tutor.tutors[2].TutorArrow->activeSelf());
  bot.HopTo(level.Escape->transform().position(), 0.5f);
  bot.Step(30);
  EXPECT_TRUE(manager.mainUi->WinUi->gameObject().activeSelf());
  EXPECT_EQ(SavePrefs::LevelsProgress(), 1);
  EXPECT_GT(SavePrefs::Money(), 100);  // coins picked up on the way
  EXPECT_EQ(t.log.Count(LogLevel::Exception), 0);
}

// Every shipped level: each enemy in turn, then the exit and the Next button.
TEST(MainScene, EveryLevelCanBeWonInTurn) {
  RegisterAllTypes();
  ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  auto store = PrefStore::OpenInMemory();
  PrefsInstallScope scope(*store);
  test::TestWorld t;
  CommitPrefsEachFrame(t.world);
  ASSERT_TRUE(LoadFirstScene(t.world));
  Bot bot(t.world);
  bot.Step(5);
  LevelManager& manager = *LevelManager::Instance;
  AbilityHealth& player = *manager.Player->GetAbility<AbilityHealth>();
  for (std::size_t n = 0; n < manager.Levels.size(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n + 1));
    Level& level = *manager._levelHandler;
    Transform& enemies = *level.EnemyParent;
    for (int i = 0; i < enemies.childCount(); ++i) {
      Character& enemy = *enemies.GetChild(i).gameObject().GetComponent<Character>();
      AbilityHealth& health = *enemy.GetAbility<AbilityHealth>();
      if (health.HP() <= 0) continue;
      bot.HopTo(enemy.transform().position() - Vec3(0, 0, 1.4f), 0.6f);
      for (int s = 0; s < 10 * 60 && health.HP() > 0 && player.HP() > 0; ++s) bot.Step(1);
      ASSERT_GT(player.HP(), 0) << "the player fell at enemy " << i;
      ASSERT_LE(health.HP(), 0) << "enemy " << i << " still stands";
    }
    ASSERT_TRUE(level.Escape->gameObject().activeSelf());
    bot.HopTo(level.Escape->transform().position(), 0.5f);
    bot.Step(30);
    ASSERT_TRUE(manager.mainUi->WinUi->gameObject().activeSelf());
    manager.mainUi->WinUi->NextButton->Click();
    bot.Step(5);
  }
  EXPECT_EQ(SavePrefs::LevelsText(), static_cast<int>(manager.Levels.size()));
  EXPECT_EQ(SavePrefs::LevelsProgress(), 0);
}

}  // namespace
}  // namespace game
