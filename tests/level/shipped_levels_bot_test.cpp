// The shipped levels play: in the main scene a bot that knows each level plans its hops over the
// floor round the walls (and off the spikes where it can), lands in sword reach of each enemy in
// turn outside a brute's own reach, waits for the sword, and teleports into the exit once it opens.
// Every level is won in turn within the time a level is made for, and the progress wraps back to
// the first; on the tutorial level the arrow moves on with every kill.

#include <gtest/gtest.h>

#include <string>

#include "app/game_types.h"
#include "combat/ability_attack_melee.h"
#include "combat/ability_health.h"
#include "combat/character.h"
#include "level/escape_level.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "level/main_ui.h"
#include "level/reach_map.h"
#include "level/tutor_arrows.h"
#include "level/victory_ui.h"
#include "platform/assets/content.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "save/save_prefs.h"
#include "support/test_world.h"
#include "teleport/teleport_ability.h"

namespace game::test {
namespace {

constexpr float kBruteReach = 1.8f;  // a brute's cleaver
constexpr float kLongestLevel = 40;  // seconds a level may take a player who knows it

class ShippedLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTypes();
    ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
    CommitPrefsEachFrame(world());
    ASSERT_TRUE(LoadFirstScene(world()));
    Step(5);
    manager = LevelManager::Instance.get();
    ASSERT_NE(manager, nullptr);
    health = manager->Player->GetAbility<AbilityHealth>();
    teleport = manager->Player->GetAbility<TeleportAbility>();
    sword = manager->Player->GetAbility<AbilityAttackMelee>()->_range;
  }
  void TearDown() override { world().Quit(); }

  World& world() { return tw.world; }
  void Step(int frames = 1) { tw.Step(frames); }
  Level& Current() { return *manager->_levelHandler; }
  Vec3 PlayerAt() const { return manager->Player->transform().position(); }

  Vec2 ScreenOf(Vec3 floorPoint) {
    const Vec3 p = Camera::main(world())->WorldToScreenPoint(floorPoint);
    return {p.x, p.y};
  }
  // Presses, keeps the finger on the point while the camera still glides, and lets go there.
  void AimAndRelease(Vec3 floorPoint) {
    world().input.Queue({InputEventKind::PointerDown, ScreenOf(floorPoint), 0});
    for (int i = 0; i < 8; ++i) {
      Step();
      world().input.Queue({InputEventKind::PointerMove, ScreenOf(floorPoint), 0});
    }
    world().input.Queue({InputEventKind::PointerUp, ScreenOf(floorPoint), 0});
    Step(20);
  }
  // Hops along a planned chain to a point between `nearest` and `farthest` of `at`. Returns what
  // went wrong: no such point on the map, or a hop that did not land; empty when there.
  std::string GoTo(Vec3 at, float nearest, float farthest) {
    const ReachMap map(world(), Current().gameObject(), PlayerAt(), teleport->RadiusRange * 0.9f);
    const std::vector<Vec3> path = map.PathTo(at, nearest, farthest);
    if (path.empty()) return "no reachable floor there";
    for (const Vec3& point : path) {
      AimAndRelease(point);
      if (health->HP() <= 0) return "the player fell on the way";
      if (math::Distance(PlayerAt(), point) > 0.2f)
        return "a hop to (" + std::to_string(point.x) + ", " + std::to_string(point.z) + ") landed at (" +
               std::to_string(PlayerAt().x) + ", " + std::to_string(PlayerAt().z) + ")";
    }
    return {};
  }
  // In sword reach of `at`, outside a brute's where the floor allows.
  std::string Approach(Vec3 at) {
    const std::string outside = GoTo(at, kBruteReach + 0.15f, sword - 0.2f);
    return outside.empty() ? outside : GoTo(at, 0.8f, sword - 0.2f);
  }
  // Goes to each standing enemy, waits for its fall, then into the exit.
  void Win() {
    Transform& enemies = *Current().EnemyParent;
    for (int i = 0; i < enemies.childCount(); ++i) {
      AbilityHealth& enemy = *enemies.GetChild(i).gameObject().GetComponent<Character>()->GetAbility<AbilityHealth>();
      if (enemy.HP() <= 0) continue;
      const Vec3 at = enemies.GetChild(i).position();
      ASSERT_EQ(Approach(at), "") << "on the way to " << enemies.GetChild(i).gameObject().name();
      for (int s = 0; s < 10 * 60 && enemy.HP() > 0 && health->HP() > 0; ++s) Step();
      ASSERT_GT(health->HP(), 0) << "the player fell at " << enemies.GetChild(i).gameObject().name();
      ASSERT_LE(enemy.HP(), 0) << enemies.GetChild(i).gameObject().name() << " still stands";
    }
    ASSERT_TRUE(Current().Escape->gameObject().activeSelf());
    ASSERT_EQ(GoTo(Current().Escape->transform().position(), 0, 0.5f), "") << "on the way to the exit";
    Step(10);
    ASSERT_TRUE(manager->mainUi->WinUi->gameObject().activeSelf());
  }

  std::unique_ptr<PrefStore> store = PrefStore::OpenInMemory();
  PrefsInstallScope scope{*store};
  TestWorld tw;
  LevelManager* manager = nullptr;
  AbilityHealth* health = nullptr;
  TeleportAbility* teleport = nullptr;
  float sword = 0;
};

TEST_F(ShippedLevels, TheTutorialArrowMovesOnWithEveryKill) {
  ASSERT_TRUE(Current().Tutor);
  TutorArrows& tutor = *Current().Tutor;
  ASSERT_EQ(tutor.tutors.size(), 2u);
  EXPECT_TRUE(tutor.tutors[0].TutorArrow->activeSelf());
  EXPECT_FALSE(tutor.tutors[1].TutorArrow->activeSelf());
  ASSERT_EQ(Approach(tutor.tutors[0].Enemy->transform().position()), "");
  AbilityHealth& first = *tutor.tutors[0].Enemy->GetAbility<AbilityHealth>();
  for (int s = 0; s < 10 * 60 && first.HP() > 0; ++s) Step();
  ASSERT_LE(first.HP(), 0);
  EXPECT_FALSE(tutor.tutors[0].TutorArrow->activeSelf());
  EXPECT_TRUE(tutor.tutors[1].TutorArrow->activeSelf());
  Win();
  EXPECT_EQ(SavePrefs::LevelsProgress(), 1);
}

TEST_F(ShippedLevels, EveryLevelIsWonInTurnInTime) {
  const int levels = static_cast<int>(manager->Levels.size());
  for (int n = 0; n < levels; ++n) {
    SCOPED_TRACE("level " + std::to_string(n + 1));
    const long firstFrame = world().time.frameCount;
    Win();
    if (HasFatalFailure()) return;
    const float seconds = static_cast<float>(world().time.frameCount - firstFrame) / 60.0f;
    RecordProperty("level" + std::to_string(n + 1) + "_seconds", std::to_string(seconds));
    EXPECT_LE(seconds, kLongestLevel);
    manager->mainUi->WinUi->NextButton->Click();
    Step(5);
  }
  EXPECT_EQ(SavePrefs::LevelsText(), levels);
  EXPECT_EQ(SavePrefs::LevelsProgress(), 0) << "after the last level the first comes again";
  EXPECT_EQ(tw.log.Count(LogLevel::Exception), 0);
}

}  // namespace
}  // namespace game::test
