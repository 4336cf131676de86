/*
 * Checks the follow camera by stepping a small world and comparing the camera's position with a
 * target worked out separately from the player's position. The cases cover where the camera
 * settles, how far one frame takes it, a stopped clock and a destroyed player.
 */
#include <gtest/gtest.h>

#include "level/camera_cont.h"
#include "support/test_world.h"

namespace game {
namespace {

struct CameraFixture {
  test::TestWorld t;
  // The members build in the order declared: the world first, then the objects made in it, then
  // the component on the camera.
  GameObject& player = t.world.CreateGameObject("Player");
  GameObject& cam = t.world.CreateGameObject("Main Camera");
  CameraCont& cont = cam.AddComponent<CameraCont>();
  CameraFixture() {
    cam.transform().SetRotation(math::Euler(45, 0, 0));
    cont.CharacterTransform = &player.transform();
  }
  Vec3 Target() const { return player.transform().position() + cont.offset - cont.Distance * cam.transform().forward(); }
};

TEST(CameraCont, SettlesDistanceBehindAlongItsViewWithoutTurning) {
  CameraFixture f;
  f.player.transform().SetPosition({2, 0, 3});
  // At 5 × 1/60 of the remaining way per frame, 300 frames leave about (11/12)^300 of it, far
  // below the tolerance.
  f.t.StepSeconds(5);
  const Vec3 toPlayer = f.player.transform().position() - f.cam.transform().position();
  EXPECT_NEAR(glm::length(toPlayer), 5, 1e-3);
  EXPECT_NEAR(glm::dot(glm::normalize(toPlayer), f.cam.transform().forward()), 1, 1e-5) << "player centred in view";
  EXPECT_NEAR(f.cam.transform().eulerAngles().x, 45, 1e-3);
}

TEST(CameraCont, CoversSmoothSpeedTimesGameTimeOfTheWayEachFrame) {
  CameraFixture f;
  f.player.transform().SetPosition({10, 0, 0});
  const Vec3 start = f.cam.transform().position();
  f.t.Step(1, 0.02f);  // t = 5 × 0.02 = 0.1
  EXPECT_NEAR(glm::length(f.cam.transform().position() - (start + (f.Target() - start) * 0.1f)), 0, 1e-5);

  f.t.world.time.timeScale = 0;
  const Vec3 frozen = f.cam.transform().position();
  f.t.Step(10);
  EXPECT_EQ(f.cam.transform().position(), frozen) << "time scale 0 holds the camera";

  f.t.world.time.timeScale = 1;
  f.cont.smoothSpeed = 100;  // 100 × 1/60 ≥ 1: reaches the target in one frame
  f.t.Step();
  EXPECT_NEAR(glm::length(f.cam.transform().position() - f.Target()), 0, 1e-5);
}

TEST(CameraCont, MissingCharacterLeavesTheCameraWhereItIs) {
  CameraFixture f;
  f.t.world.Destroy(f.player);
  // The position is read only after this frame, so the comparison covers only frames that begin
  // with the player gone.
  f.t.Step();
  const Vec3 p = f.cam.transform().position();
  f.t.Step(5);
  EXPECT_EQ(f.cam.transform().position(), p);
}

}  // namespace
}  // namespace game
