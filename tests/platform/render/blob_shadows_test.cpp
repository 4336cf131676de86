// Blob shadows: one soft disc on the ground under each small caster, pushed along the light and
// fading as the caster rises; big pieces are ground, and a caster inside a bigger one shares its disc.

#include "platform/render/blob_shadows.h"

#include <gtest/gtest.h>

namespace game {
namespace {

Bounds Box(Vec3 min, Vec3 max) { return Bounds{min, max}; }

const Bounds kFloor = Box({-10, -0.2f, -10}, {10, 0, 10});
const Bounds kStep = Box({2, 0, -1}, {4, 0.5f, 1});  // a raised block on the floor
const Vec3 kDown(0, -1, 0);

TEST(BlobShadows, OneDiscOnTheGroundUnderEachSmallCaster) {
  struct Case {
    const char* what;
    Bounds caster;
    float groundY;   // where the disc lies (before its lift)
    float fade;      // its darkness as a share of a grounded one's
    float halfSize;  // along x: three quarters of the caster's width, growing with its height
  };
  const Case cases[] = {
      {"standing on the floor", Box({-0.4f, 0, -0.4f}, {0.4f, 1.8f, 0.4f}), 0, 1, 0.6f},
      {"hovering 1.5 over it", Box({-0.3f, 1.5f, -0.3f}, {0.3f, 1.6f, 0.3f}), 0, 0.25f, 0.45f * 1.375f},
      {"standing on the raised block", Box({2.6f, 0.5f, -0.3f}, {3.4f, 2.3f, 0.3f}), 0.5f, 1, 0.6f},
      {"a thin one gets the smallest disc", Box({-0.05f, 0, -0.05f}, {0.05f, 1, 0.05f}), 0, 1, 0.25f},
  };
  BlobShadows blobs;
  std::vector<BlobShadow> out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bounds casters[] = {c.caster};
    const Bounds grounds[] = {kFloor, kStep};
    blobs.Build(casters, grounds, kDown, 0.5f, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].center.y, c.groundY + BlobShadows::kLift);
    EXPECT_NEAR(out[0].center.x, c.caster.center().x, 1e-5f);  // straight down under a sun overhead
    EXPECT_NEAR(out[0].alpha, 0.5f * BlobShadows::kDarkening * c.fade, 1e-5f);
    EXPECT_NEAR(out[0].halfSize.x, c.halfSize, 1e-5f);
  }
}

TEST(BlobShadows, NoDiscForGroundSizedOrHighCastersOneForACasterAndWhatItHolds) {
  BlobShadows blobs;
  std::vector<BlobShadow> out;
  const Bounds grounds[] = {kFloor};
  const Bounds big[] = {Box({-3, 0, -1}, {3, 2, 1}), Box({0, BlobShadows::kFadeHeight + 0.1f, 0}, {1, 4, 1})};
  blobs.Build(big, grounds, kDown, 0.5f, out);
  EXPECT_TRUE(out.empty()) << "a long wall is ground; a caster past the fade height casts nothing";
  // A bearer, the sword in its hand (inside its footprint) and a second figure apart.
  const Bounds figures[] = {Box({0.2f, 0.6f, -0.1f}, {0.5f, 1.4f, 0.0f}), Box({-0.4f, 0, -0.4f}, {0.4f, 1.8f, 0.4f}),
                            Box({3, 0, 3}, {3.8f, 1.8f, 3.8f})};
  blobs.Build(figures, grounds, kDown, 0.5f, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(out[0].center.x, 0, 1e-5f);
  EXPECT_NEAR(out[1].center.x, 3.4f, 1e-5f);
}

TEST(BlobShadows, ASlantedLightPushesTheDiscAwayFromItsSource) {
  BlobShadows blobs;
  std::vector<BlobShadow> out;
  const Bounds grounds[] = {kFloor};
  const Bounds coin[] = {Box({-0.3f, 1, -0.3f}, {0.3f, 1.06f, 0.3f})};
  const Vec3 light = glm::normalize(Vec3(0, -1, 1));  // travelling towards +z at 45 degrees
  blobs.Build(coin, grounds, light, 0.5f, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].center.z, 1 + 0.15f * 0.06f, 1e-4f);  // its height, and a little of its own
  EXPECT_NEAR(out[0].center.x, 0, 1e-5f);
  // Without ground under it, the disc lies at its own feet.
  blobs.Build(coin, {}, kDown, 0.5f, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FLOAT_EQ(out[0].center.y, 1 + BlobShadows::kLift);
}

}  // namespace
}  // namespace game
