// Sampling keys at any time: clips, curves and particles read only inside their keys whatever
// time they are given — NaN, infinities, times far before or after the keys — and answer a finite
// value; a frame of infinite or NaN length leaves animators and particle systems where they were.
// (Under AddressSanitizer a read past a key vector fails the run.)

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/anim/animation_clip.h"
#include "platform/anim/animator.h"
#include "platform/core/animation_curve.h"
#include "platform/particles/particle_system.h"
#include "support/test_world.h"

namespace game::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kTimes[] = {kNaN, kInf, -kInf, -1e30f, 1e30f, -1, 0, 0.25f, 0.5f, 1, 1.0001f};

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(Quat q) { return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); }

// Tracks of one, two and three keys between 0 and 1 second.
AnimationClip ClipOfKeyCounts() {
  AnimationClip clip;
  clip.length = 1;
  for (int keys = 1; keys <= 3; ++keys) {
    BoneTrack track;
    track.bone = "Bone" + std::to_string(keys);
    for (int k = 0; k < keys; ++k) {
      const float t = keys == 1 ? 0.5f : static_cast<float>(k) / static_cast<float>(keys - 1);
      track.position.push_back({t, Vec3(0, t, 0)});
      track.rotation.push_back({t, math::Euler(90 * t, 0, 0)});
    }
    clip.tracks.push_back(track);
  }
  clip.Normalize();
  return clip;
}

TEST(SamplingBounds, ClipsAndCurvesStayInsideTheirKeysAtAnyTime) {
  const AnimationClip clip = ClipOfKeyCounts();
  AnimationCurve curves[] = {AnimationCurve::Constant(2), AnimationCurve::Linear(0, 0, 1, 1),
                             AnimationCurve({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}})};
  for (const float t : kTimes) {
    SCOPED_TRACE(t);
    for (const BoneTrack& track : clip.tracks) {
      Vec3 p{kNaN, 0, 0};
      Quat q{kNaN, 0, 0, 0};
      ASSERT_TRUE(clip.SamplePosition(track, t, p));
      ASSERT_TRUE(clip.SampleRotation(track, t, q));
      EXPECT_TRUE(Finite(p) && Finite(q)) << track.bone;
      // Outside the keys (NaN counting as before them) the end key holds.
      if (!(t > track.position.front().time)) {
        EXPECT_EQ(p, track.position.front().value) << track.bone;
      } else if (t >= track.position.back().time) {
        EXPECT_EQ(p, track.position.back().value) << track.bone;
      }
    }
    for (const AnimationCurve& curve : curves) EXPECT_TRUE(std::isfinite(curve.Evaluate(t)));
  }
}

TEST(SamplingBounds, AFrameOfNoFiniteLengthChangesNoPoseAndNoParticle) {
  TestWorld tw;
  AnimationClip clip = ClipOfKeyCounts();
  clip.loop = true;
  GameObject& body = tw.world.CreateGameObject("Body");
  Transform& bone = body.CreateChild("Bone2").transform();
  auto& animator = body.AddComponent<Animator>();
  animator.states = {{"Loop", {&clip, "Loop"}, 1, ""}};
  animator.Play("Loop");
  animator.Advance(0.25f);
  const Vec3 pose = bone.localPosition();

  auto& sparks = body.AddComponent<ParticleSystem>();
  sparks.colorOverLifetime = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
  sparks.sizeOverLifetime = AnimationCurve::Linear(0, 1, 1, 0);
  sparks.Emit(5);
  const float cycle = sparks.time();

  for (const float step : {kInf, kNaN}) {
    SCOPED_TRACE(step);
    animator.Advance(step);
    EXPECT_EQ(bone.localPosition(), pose);
    sparks.Simulate(step);
    EXPECT_EQ(sparks.particleCount(), 5);
    EXPECT_EQ(sparks.time(), cycle);
  }
  // A particle whose lifetimes went bad is still drawn from inside the gradient and the curve.
  Particle odd;
  for (const float life : {kNaN, kInf, -kInf, 0.0f}) {
    odd.remainingLifetime = life;
    odd.startLifetime = life;
    const Rgba c = sparks.CurrentColor(odd);
    EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.b)) << life;
    EXPECT_TRUE(std::isfinite(sparks.CurrentSize(odd))) << life;
  }
}

}  // namespace
}  // namespace game::test
