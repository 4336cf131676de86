// In the shipped game, a thrower that the player comes within reach of charges and throws: the
// player loses hit points to water balls while standing out of every brute's reach.

#include <gtest/gtest.h>

#include "app/game_types.h"
#include "bot/level_run.h"
#include "combat/ability_health.h"
#include "combat/bullet.h"
#include "combat/character.h"
#include "framework/passive_system.h"
#include "level/level_manager.h"
#include "platform/assets/content.h"
#include "platform/audio/audio.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "save/save_prefs.h"
#include "support/test_world.h"

namespace game {
namespace {

int ActiveBullets(GameObject& o) {
  int n = o.activeInHierarchy() && o.GetComponent<Bullet>() ? 1 : 0;
  for (std::size_t i = 0; i < o.childCount(); ++i) n += ActiveBullets(o.child(i));
  return n;
}

TEST(ThrowerInPlay, AThrowerInReachThrowsAtThePlayer) {
  RegisterAllTypes();
  ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  auto store = PrefStore::OpenInMemory();
  PrefsInstallScope installed(*store);
  Prefs::SetInt(SavePrefs::kLevelsProgressKey, 3);  // Level 4: a brute, then a thrower at (0, 11)
  World world;
  MakeHeadless(world, "test");
  ASSERT_TRUE(LoadFirstScene(world));
  for (int i = 0; i < 30; ++i) world.Step(test::TestWorld::kFrame);
  LevelManager& lm = *LevelManager::Instance;
  Character& player = *lm.Player;
  // Two hops inside the teleport's range of 4, to a spot 3.4 units from the brute (beyond its 1.8
  // reach and the sword's 2.5) and 5.3 from the thrower (inside its 7).
  auto hop = [&](Vec3 spot) {
    auto screen = [&] {
      const Vec3 s = Camera::main(world)->WorldToScreenPoint(spot);
      return Vec2(s.x, s.y);
    };
    world.input.Queue({InputEventKind::PointerDown, screen(), 0});
    for (int i = 0; i < 4; ++i) {
      world.Step(test::TestWorld::kFrame);
      world.input.Queue({InputEventKind::PointerMove, screen(), 0});
    }
    world.input.Queue({InputEventKind::PointerUp, screen(), 0});
    world.Step(test::TestWorld::kFrame);
    EXPECT_LT(math::Distance(player.transform().position(), spot), 0.3f) << "the hop did not happen";
  };
  hop(Vec3(1.2f, 0, 3.5f));
  hop(Vec3(1.8f, 0, 6.0f));
  int mostInFlight = 0;
  for (int i = 0; i < 8 * 60; ++i) {
    world.Step(test::TestWorld::kFrame);
    for (std::size_t r = 0; r < world.rootCount(); ++r)
      mostInFlight = std::max(mostInFlight, ActiveBullets(world.root(r)));
  }
  EXPECT_GE(mostInFlight, 1) << "no water ball was ever in flight";
  EXPECT_LT(player.GetAbility<AbilityHealth>()->HP(), player.GetAbility<AbilityHealth>()->MaxHP());
  world.Quit();
}

}  // namespace
}  // namespace game
