/*
 * Pins down the conventions of the rotation helpers, the clamping of the interpolation helpers,
 * and the ranges and repeatability of Random. Rotations are judged by where they send a vector and
 * not by their components, because q and -q are the same rotation.
 */
#include <gtest/gtest.h>

#include "platform/core/math.h"
#include "platform/core/random.h"

namespace game {
namespace {

void ExpectVec(Vec3 a, Vec3 b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, EulerFollowsTheLeftHandedConventions) {
  struct Case {
    Vec3 euler, expectedForward, expectedUp;
  };
  const Case cases[] = {
      {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},   // yaw right turns forward to +X
      {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // pitch down
      {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},  // roll
      {{0, 180, 0}, {0, 0, -1}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    const Quat q = math::Euler(c.euler);
    ExpectVec(q * math::kForward, c.expectedForward);
    ExpectVec(q * math::kUp, c.expectedUp);
  }
}

TEST(Math, EulerOrderIsRollThenPitchThenYaw) {
  const Quat q = math::Euler(30, 40, 50);
  // In a quaternion product the rightmost factor acts first, so this rolls by 50, pitches by 30,
  // then yaws by 40.
  const Quat expected = math::AngleAxis(40, math::kUp) * math::AngleAxis(30, math::kRight) * math::AngleAxis(50, math::kForward);
  ExpectVec(q * Vec3(1, 2, 3), expected * Vec3(1, 2, 3));
}

TEST(Math, EulerAnglesRoundTrip) {
  const Vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 5, 120}, {45, 135, 0}};
  for (Vec3 e : cases) {
    const Vec3 back = math::EulerAngles(math::Euler(e));
    // Different angle triples can describe one rotation, so the rotations are compared and not the
    // angles.
    ExpectVec(math::Euler(back) * Vec3(1, 2, 3), math::Euler(e) * Vec3(1, 2, 3), 1e-4f);
  }
  // Here the angles themselves count: 270 must come back as 270, not -90.
  ExpectVec(math::EulerAngles(math::Euler(0, 270, 0)), {0, 270, 0}, 1e-3f);
}

TEST(Math, LookRotationTurnsForwardOntoTheDirection) {
  // The last two directions are parallel to up, where up gives no sideways axis to build on.
  const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, -1, 0}, {0, 1, 0}};
  for (Vec3 d : dirs) {
    const Quat q = math::LookRotation(d);
    ExpectVec(q * math::kForward, glm::normalize(d));
  }
  ExpectVec(math::LookRotation({1, 0, 0}) * math::kUp, {0, 1, 0});
  // A zero direction cannot be normalized; it has to give no turn.
  ExpectVec(math::LookRotation({0, 0, 0}) * math::kForward, math::kForward);
}

TEST(Math, LerpClampsAndMoveTowardsNeverOvershoots) {
  EXPECT_FLOAT_EQ(math::Lerp(0.0f, 10.0f, 2.0f), 10.0f);
  EXPECT_FLOAT_EQ(math::Lerp(0.0f, 10.0f, -1.0f), 0.0f);
  const Quat a = math::Identity(), b = math::Euler(0, 90, 0);
  ExpectVec(math::Lerp(a, b, 5.0f) * math::kForward, b * math::kForward);
  ExpectVec(math::Lerp(a, b, 0.5f) * math::kForward, math::Euler(0, 45, 0) * math::kForward, 1e-4f);
  ExpectVec(math::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
  ExpectVec(math::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), {1, 0, 0});
  EXPECT_FLOAT_EQ(math::Distance({1, 2, 3}, {4, 6, 3}), 5.0f);
}

TEST(Random, SameSeedSameSequenceAndExclusiveUpperBound) {
  Random a(42), b(42);
  bool sawZero = false, sawTwo = false;
  for (int i = 0; i < 1000; ++i) {
    const int v = a.Range(0, 3);
    EXPECT_EQ(v, b.Range(0, 3));
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    sawZero |= v == 0;
    sawTwo |= v == 2;
  }
  EXPECT_TRUE(sawZero && sawTwo);
  // An empty integer range returns its lower bound.
  EXPECT_EQ(a.Range(5, 5), 5);
  const float f = a.Range(1.0f, 2.0f);
  EXPECT_GE(f, 1.0f);
  // Unlike the integer range, the float range may return its upper bound.
  EXPECT_LE(f, 2.0f);
}

}  // namespace
}  // namespace game
