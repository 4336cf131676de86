#include "platform/render/shadow_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace game {
namespace {

constexpr int kMap = 1024;
const Vec3 kSun = glm::normalize(Vec3(0.4f, -1.0f, 0.5f));

// A portrait camera 11 up and 7 back, looking down at the floor ahead, as the game's camera does.
Mat4 CameraAt(Vec3 position) {
  const Mat4 view = glm::lookAtLH(position, position + Vec3(0, -11, 7), Vec3(0, 1, 0));
  return glm::perspectiveLH_NO(glm::radians(50.0f), 9.0f / 16.0f, 0.3f, 1000.0f) * view;
}

Bounds Box(Vec3 min, Vec3 max) { return {min, max}; }

// A floor far larger than the view: 100 x 100, its top at y = 0.
const Bounds kFloor = Box({-50, -0.2f, -50}, {50, 0, 50});

Vec3 Project(const Mat4& m, Vec3 p) {
  const Vec4 c = m * Vec4(p, 1);
  return Vec3(c) / c.w;
}

// Floor points the camera sees: a grid over the floor, kept where they land on the screen.
std::vector<Vec3> VisibleFloorPoints(const Mat4& camera) {
  std::vector<Vec3> seen;
  for (float x = -50; x <= 50; x += 0.25f)
    for (float z = -50; z <= 50; z += 0.25f) {
      const Vec3 ndc = Project(camera, {x, 0, z});
      if (std::abs(ndc.x) <= 1 && std::abs(ndc.y) <= 1 && std::abs(ndc.z) <= 1) seen.push_back({x, 0, z});
    }
  return seen;
}

TEST(ShadowFit, CoversTheVisibleFloorAndLittleElse) {
  const Mat4 camera = CameraAt({0, 11, -7});
  const ShadowFit fit = FitShadowToView(camera, 40, kSun, kFloor, {}, kMap);
  ASSERT_TRUE(fit.ok);
  const std::vector<Vec3> seen = VisibleFloorPoints(camera);
  ASSERT_GT(seen.size(), 100u);
  for (const Vec3& p : seen) {
    const Vec3 l = Project(fit.viewProjection, p);
    ASSERT_LE(std::abs(l.x), 1.0f) << p.x << "," << p.z;
    ASSERT_LE(std::abs(l.y), 1.0f) << p.x << "," << p.z;
    ASSERT_LE(std::abs(l.z), 1.0f) << p.x << "," << p.z;
  }
  // The view sees about 9 x 16 units of floor; the map covers that, not the 100 x 100 floor.
  EXPECT_LT(fit.width * fit.height, 0.05f * 100 * 100);
  EXPECT_GT(fit.width * fit.height, 9.0f * 9.0f);
}

TEST(ShadowFit, KeepsCastersThatShadeTheViewAndDropsTheRest) {
  const Mat4 camera = CameraAt({0, 11, -7});
  struct Case {
    const char* what;
    Bounds caster;
    bool covered;
  };
  const Case cases[] = {
      {"crate in view", Box({0, 0, 3}, {1, 1, 4}), true},
      {"tall pillar behind the camera whose shadow falls into view", Box({-3, 0, -14}, {-2, 30, -13}), true},
      {"crate far off to the side", Box({30, 0, 3}, {31, 1, 4}), false},
      {"crate far ahead", Box({0, 0, 45}, {1, 1, 46}), false},
  };
  std::vector<Bounds> casters;
  for (const Case& c : cases) casters.push_back(c.caster);
  const ShadowFit fit = FitShadowToView(camera, 40, kSun, kFloor, casters, kMap);
  ASSERT_TRUE(fit.ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CasterCovered(fit, c.caster), c.covered);
  }
  // The pillar's top lies inside the map's depth range, or its shadow would be cut off.
  EXPECT_GE(Project(fit.viewProjection, {-2.5f, 30, -13.5f}).z, -1.0f);
}

// While the camera glides, the map keeps its size and moves by whole texels, so shadow edges stay
// on the same texels instead of shimmering.
TEST(ShadowFit, MovesInWholeTexelsAsTheCameraGlides) {
  const ShadowFit first = FitShadowToView(CameraAt({0, 11, -7}), 40, kSun, kFloor, {}, kMap);
  const Vec3 probe(1.3f, 0, 4.1f);
  for (float dz : {0.01f, 0.13f, 0.5f, 1.7f}) {
    SCOPED_TRACE(dz);
    const ShadowFit moved = FitShadowToView(CameraAt({0.3f * dz, 11, -7 + dz}), 40, kSun, kFloor, {}, kMap);
    ASSERT_TRUE(moved.ok);
    EXPECT_FLOAT_EQ(moved.width, first.width);
    EXPECT_FLOAT_EQ(moved.height, first.height);
    const Vec2 shift =
        (Vec2(Project(moved.viewProjection, probe)) - Vec2(Project(first.viewProjection, probe))) * (kMap / 2.0f);
    EXPECT_NEAR(shift.x, std::round(shift.x), 0.02f);
    EXPECT_NEAR(shift.y, std::round(shift.y), 0.02f);
  }
}

TEST(ShadowFit, NothingToShadeWhenNoReceiverIsInView) {
  const Mat4 camera = CameraAt({0, 11, -7});
  EXPECT_FALSE(FitShadowToView(camera, 40, kSun, Bounds{}, {}, kMap).ok);
  EXPECT_FALSE(FitShadowToView(camera, 40, kSun, Box({200, 0, 200}, {210, 1, 210}), {}, kMap).ok);
}

}  // namespace
}  // namespace game
