/*
 * Builds small worlds with a camera published through CameraManager, steps them, and checks that
 * LookAtCam labels copy the camera's orientation reversed and keep the camera they found first.
 */
#include <gtest/gtest.h>

#include "level/camera_manager.h"
#include "level/look_at_cam.h"
#include "support/test_world.h"

namespace game {
namespace {

TEST(LookAtCam, EveryFacingObjectPointsOppositeTheCameraWithItsUp) {
  test::TestWorld t;
  GameObject& cam = t.world.CreateGameObject("Main Camera");
  // The roll of 10 matters: without it, a label built from the world's up would pass the up check
  // too.
  cam.transform().SetRotation(math::Euler(50, 30, 10));
  Camera& camera = cam.AddComponent<Camera>();
  t.world.CreateGameObject("Cameras").AddComponent<CameraManager>().mainCamera = &camera;
  std::vector<GameObject*> labels;
  // Spread positions tell facing against the camera's direction from turning toward the camera's
  // position, which would give each label a different angle.
  for (Vec3 p : {Vec3(0, 0, 0), Vec3(10, 2, -5), Vec3(-30, 1, 40)}) {
    GameObject& label = t.world.CreateGameObject("Label");
    label.transform().SetPosition(p);
    label.AddComponent<LookAtCam>();
    labels.push_back(&label);
  }
  // A parent turned any way does not change where the label faces.
  GameObject& holder = t.world.CreateGameObject("Holder");
  holder.transform().SetRotation(math::Euler(0, 77, 0));
  GameObject& child = holder.CreateChild("ChildLabel");
  child.AddComponent<LookAtCam>();
  labels.push_back(&child);
  t.Step(2);
  for (GameObject* l : labels) {
    const Vec3 f = l->transform().forward(), up = l->transform().up();
    // Both vectors have unit length, so a dot product within 1e-5 of 1 allows about a quarter of a
    // degree.
    EXPECT_NEAR(glm::dot(f, -cam.transform().forward()), 1, 1e-5) << l->name();
    EXPECT_NEAR(glm::dot(up, cam.transform().up()), 1, 1e-5) << l->name();
  }
}

TEST(LookAtCam, ReadsTheCameraOnceWhenItStarts) {
  test::TestWorld t;
  GameObject& a = t.world.CreateGameObject("A");
  Camera& first = a.AddComponent<Camera>();
  auto& manager = t.world.CreateGameObject("Cameras").AddComponent<CameraManager>();
  manager.mainCamera = &first;
  LookAtCam& look = t.world.CreateGameObject("Label").AddComponent<LookAtCam>();
  // This step must come before the swap, so that the label starts while the manager still holds
  // the first camera.
  t.Step();
  Camera& second = t.world.CreateGameObject("B").AddComponent<Camera>();
  manager.mainCamera = &second;
  t.Step();
  EXPECT_EQ(look.cameraToLookAt.get(), &first);
}

}  // namespace
}  // namespace game
