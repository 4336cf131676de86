// The newcomer plays the shipped first level as a person would and wins it within half a minute
// without a refused release: every press is a finger's, held at least 0.8 s, the first one only
// after the eye had 0.3 s to take the level in, and the first one aims at the tutorial's mark.

#include <gtest/gtest.h>

#include "app/game_types.h"
#include "bot/autoplay_bot.h"
#include "bot/level_run.h"
#include "framework/passive_system.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "level/tutor_arrows.h"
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

TEST(Newcomer, WinsTheFirstLevelLikeAPerson) {
  RegisterAllTypes();
  ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  auto store = PrefStore::OpenInMemory();
  PrefsInstallScope installed(*store);
  World world;
  MakeHeadless(world, "test");
  ASSERT_TRUE(LoadFirstScene(world));
  const BotProfile newcomer = BotProfile::Newcomer();
  AutoplayBot bot(AutoplayBot::Mode::OneLevel, newcomer);
  const float frame = test::TestWorld::kFrame;
  long pressedAt = -1, firstPress = -1;
  std::optional<Vec2> firstPressPixel, markAtFirstPress;
  int presses = 0;
  AutoplayBot::Outcome outcome = AutoplayBot::Outcome::Playing;
  for (long f = 1; outcome == AutoplayBot::Outcome::Playing && world.time.time < 30; ++f) {
    float delta = frame;
    // Where the mark shows as the bot looks (before the step its press goes into).
    std::optional<Vec2> markPixel;
    if (const LevelManager* lm = LevelManager::Instance.get(); lm && lm->_levelHandler && lm->_levelHandler->Tutor)
      if (const GameObject* arrow = lm->_levelHandler->Tutor->tutors[0].TutorArrow.get()) {
        const Transform* ring = arrow->transform().Find("Ring");
        const Vec3 p = Camera::main(world)->WorldToScreenPoint(ring ? ring->position() : arrow->transform().position());
        markPixel = Vec2(p.x, p.y);
      }
    bot.BeforeStep(world, f, delta);
    world.Step(delta);
    for (const InputEvent& e : world.input.frameEvents()) {
      if (e.kind == InputEventKind::PointerDown) {
        EXPECT_TRUE(e.touch) << "a finger, not the mouse";
        pressedAt = f;
        ++presses;
        if (firstPress < 0) {
          firstPress = f;
          firstPressPixel = e.position;
          markAtFirstPress = markPixel;
        }
      }
      if (e.kind == InputEventKind::PointerUp && pressedAt > 0) {
        EXPECT_GE(static_cast<float>(f - pressedAt) * frame, newcomer.minHoldSeconds - 1e-4f) << "press " << presses;
        pressedAt = -1;
      }
    }
    outcome = AutoplayBot::ReadOutcome(world);
  }
  EXPECT_EQ(outcome, AutoplayBot::Outcome::Won) << "after " << world.time.time << " game seconds";
  EXPECT_LE(world.time.time, 30);
  EXPECT_EQ(bot.refusedReleases(), 0);
  ASSERT_GT(firstPress, 0);
  EXPECT_GE(static_cast<float>(firstPress) * frame, newcomer.reactionSeconds);
  // The first press goes to the tutorial's mark, give or take the finger's miss and its lift
  // above the fingertip (learnt only once the marker has shown).
  ASSERT_TRUE(markAtFirstPress && firstPressPixel);
  const float miss = newcomer.aimErrorReference * 0.5f;  // 540 x 960: half a reference pixel each
  EXPECT_NEAR(firstPressPixel->x, markAtFirstPress->x, miss + 1);
  EXPECT_NEAR(firstPressPixel->y, markAtFirstPress->y, miss + 1);
  world.Quit();
}

}  // namespace
}  // namespace game
