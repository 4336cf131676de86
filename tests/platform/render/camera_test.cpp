// The camera's ray through a screen point must land exactly where the GPU draws that point: the
// teleport aims through it. Checked against the clip-space matrices the renderer hands to GL.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/camera.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer.h"
#include "support/test_world.h"

namespace game {
namespace {

struct Screen {
  int width, height;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in Screen's namespace.
// Failures then show the parameter as 270x480 instead of raw bytes.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class CameraRayTest : public ::testing::TestWithParam<Screen> {
 protected:
  void SetUp() override {
    t.world.GetService<Renderer>().SetScreenSize(GetParam().width, GetParam().height);
    GameObject& o = t.world.CreateGameObject("Camera");
    o.transform().SetPosition({1.5f, 9, -6});
    // Pitch 52 less the vertical half angle of 23.5 leaves the middle of the top edge 28.5 degrees
    // below the horizon. With no roll the corners point down too, which the floor test relies on.
    o.transform().SetEulerAngles({52, 18, 0});
    camera = &o.AddComponent<Camera>();
    camera->fieldOfView = 47;
  }

  // The pixel (top-left origin) where GL puts a world point with the camera's matrices.
  Vec2 GpuPixel(Vec3 world) const {
    const Vec4 clip = camera->projectionMatrix() * camera->worldToCameraMatrix() * Vec4(world, 1);
    // The perspective divide brings visible points into -1..1 on both axes.
    const Vec2 ndc = Vec2(clip) / clip.w;
    const float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
    // Viewport transform, then GL's bottom-up rows to the top-down pixel convention.
    return Vec2((ndc.x + 1) * 0.5f * w, h - (ndc.y + 1) * 0.5f * h);
  }

  std::vector<Vec2> Pixels() const {
    const float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
    // The centre, the four outer corners and two lopsided points; the last two would expose
    // swapped or mirrored axes that symmetric points could hide.
    return {{w / 2, h / 2}, {0, 0}, {w, 0}, {0, h}, {w, h}, {w * 0.13f, h * 0.77f}, {w * 0.9f, h * 0.2f}};
  }

  test::TestWorld t;
  Camera* camera = nullptr;
};

TEST_P(CameraRayTest, RayThroughPixelMeetsTheGpuProjection) {
  for (Vec2 pixel : Pixels()) {
    const Ray ray = camera->ScreenPointToRay(pixel);
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    // The origin sits on the near plane.
    EXPECT_NEAR(glm::dot(ray.origin - camera->transform().position(), camera->transform().forward()),
                camera->nearClipPlane, 1e-4f);
    // Every point along one ray must project to the same pixel, from its origin out to 400 units.
    // The tolerance scales with the screen: 0.27 pixels across at width 270, 1.92 at 1920.
    for (float distance : {0.0f, 3.0f, 25.0f, 400.0f}) {
      const Vec2 drawn = GpuPixel(ray.GetPoint(distance));
      EXPECT_NEAR(drawn.x, pixel.x, 1e-3f * static_cast<float>(GetParam().width)) << pixel.x << "," << pixel.y;
      EXPECT_NEAR(drawn.y, pixel.y, 1e-3f * static_cast<float>(GetParam().height)) << pixel.x << "," << pixel.y;
    }
  }
}

TEST_P(CameraRayTest, FloorHitProjectsBackUnderThePointer) {
  for (Vec2 pixel : Pixels()) {
    const Ray ray = camera->ScreenPointToRay(pixel);
    // This has to stop the test, because the next step divides by direction.y and an upward ray
    // would meet the floor plane behind its origin.
    ASSERT_LT(ray.direction.y, 0) << "the test camera looks down at every pixel";
    // Solves origin.y + t * direction.y = 0; from height 9 with direction.y at -0.6, t is 15.
    const Vec3 hit = ray.GetPoint(-ray.origin.y / ray.direction.y);
    EXPECT_NEAR(hit.y, 0, 1e-4f);
    const Vec3 screen = camera->WorldToScreenPoint(hit);
    EXPECT_NEAR(screen.x, pixel.x, 1e-2f);
    EXPECT_NEAR(screen.y, pixel.y, 1e-2f);
    // The whole vector goes back in, z included, since x and y alone fix only a ray and not a
    // point on it.
    EXPECT_NEAR(glm::length(camera->ScreenToWorldPoint(screen) - hit), 0, 1e-3f);
  }
}

TEST_P(CameraRayTest, CentreRayIsTheViewAxis) {
  const Ray ray = camera->ScreenPointToRay(Vec2(GetParam().width, GetParam().height) * 0.5f);
  EXPECT_NEAR(glm::length(ray.direction - camera->transform().forward()), 0, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Aspects, CameraRayTest,
                         ::testing::Values(Screen{270, 480}, Screen{1080, 1920}, Screen{1920, 1080}, Screen{768, 1024},
                                           Screen{500, 500}),
                         [](const ::testing::TestParamInfo<Screen>& p) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and each must be unique within the suite.
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

TEST(CameraTest, TargetTextureSetsThePixelSizeAndAspect) {
  test::TestWorld t;
  Camera& camera = t.world.CreateGameObject("Camera").AddComponent<Camera>();
  EXPECT_EQ(camera.pixelSize(), Renderer::kDefaultScreenSize);
  RenderTexture target(t.world, 300, 100);
  camera.SetTargetTexture(&target);
  EXPECT_EQ(camera.pixelSize(), Vec2(300, 100));
  EXPECT_FLOAT_EQ(camera.aspect(), 3.0f);
  // At the right edge the ray is tan(fov/2) * aspect off the axis.
  const Ray ray = camera.ScreenPointToRay({300, 50});
  // Dividing by z cancels the normalisation. The 30 degrees is half the default field of view, so
  // the ratio is about 0.577 * 3 = 1.73.
  EXPECT_NEAR(ray.direction.x / ray.direction.z, std::tan(glm::radians(30.0f)) * 3.0f, 1e-4f);
  EXPECT_NEAR(ray.direction.y, 0, 1e-6f);
}

TEST(CameraTest, MainCameraIsTheTaggedOneElseTheLowestDepth) {
  test::TestWorld t;
  Camera& a = t.world.CreateGameObject("A").AddComponent<Camera>();
  Camera& b = t.world.CreateGameObject("B").AddComponent<Camera>();
  a.depth = 2;
  // The later camera gets the lower depth, so picking the first one created would fail.
  b.depth = 1;
  EXPECT_EQ(Camera::main(t.world), &b);
  a.gameObject().SetTag("MainCamera");
  EXPECT_EQ(Camera::main(t.world), &a);
  // A disabled camera is passed over even though it still carries the tag.
  a.SetEnabled(false);
  EXPECT_EQ(Camera::main(t.world), &b);
  // With a still disabled, this leaves no candidate, and the result is null.
  b.gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(t.world), nullptr);
}

}  // namespace
}  // namespace game
