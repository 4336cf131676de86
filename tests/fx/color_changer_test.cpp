// The hurt flash: colour over time, the scale pulse, restarts and the end frame.

#include <gtest/gtest.h>

#include "fx/color_changer.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "support/test_world.h"

namespace game {
namespace {

// Drives a ColorChanger in a small world and reads the tint it leaves on another object's skin.
// The skin sits on the body and the changer on a sibling, so colour and scale are checked on
// separate objects. With white as the start colour and red as the hurt colour, green alone tells
// how far the fade has come, from 0 to 1. After colorChange() the tests step frames of a chosen
// length.
struct FlashFixture {
  test::TestWorld t;
  GameObject& character = t.world.CreateGameObject("Character");
  GameObject& body = character.CreateChild("Body");
  SkinnedMeshRenderer& skin = body.AddComponent<SkinnedMeshRenderer>();
  GameObject& pulse = character.CreateChild("Pulse");
  ColorChanger& flash = pulse.AddComponent<ColorChanger>();
  // The fields are set before the first step because starting takes timeChange as the length of
  // the fade; after a hit the same field counts down.
  FlashFixture() {
    flash.objectPicker = &body;
    flash.startColor = {1, 1, 1, 1};
    flash.hurtColor = {1, 0, 0, 1};
    flash.timeChange = 1;
    flash.TargetScale = {1.5f, 1.5f, 1.5f};
    t.Step();  // starts: time = 1
  }
  Rgba Color() { return skin.material().color; }
};

TEST(ColorChanger, FadesFromHurtToStartOverTheDuration) {
  FlashFixture f;
  f.flash.colorChange();
  f.t.Step(1, 0.1f);
  EXPECT_NEAR(f.Color().g, 0.1f, 1e-4) << "starts at the hurt colour and fades linearly";
  f.t.Step(4, 0.1f);
  EXPECT_NEAR(f.Color().g, 0.5f, 1e-4) << "halfway at half the time";
  EXPECT_TRUE(f.flash.itsTimetoChange);
  f.t.Step(5, 0.1f);
  EXPECT_NEAR(f.Color().g, 1.0f, 1e-4) << "the start colour in the frame the countdown runs out";
  EXPECT_FALSE(f.flash.itsTimetoChange);
  EXPECT_EQ(f.pulse.transform().localScale(), Vec3(1, 1, 1));
}

TEST(ColorChanger, PulsesUpToTheTargetAndBackToOne) {
  FlashFixture f;
  f.flash.colorChange();
  f.t.Step(1, 0.02f);  // grows by at most 10 × 0.02 along the line to the target
  const float grown = f.pulse.transform().localScale().x;
  // The way from 1 to 1.5 on all three axes is 0.866 long, so a step of 0.2 adds about 0.115 per
  // axis and the fifth step reaches the target.
  EXPECT_NEAR(grown, 1 + 0.2f / std::sqrt(3.0f), 1e-4);
  EXPECT_FALSE(f.flash.isRise);
  f.t.Step(4, 0.02f);
  EXPECT_TRUE(f.flash.isRise) << "reached the target, shrinking";
  f.t.Step(10, 0.02f);
  EXPECT_FALSE(f.flash._rise);
  EXPECT_EQ(f.pulse.transform().localScale(), Vec3(1, 1, 1));
  EXPECT_TRUE(f.flash.itsTimetoChange) << "the colour still fades";
}

TEST(ColorChanger, ASecondHitRestartsTheCountdown) {
  FlashFixture f;
  f.flash.colorChange();
  f.t.Step(6, 0.1f);
  EXPECT_NEAR(f.Color().g, 0.6f, 1e-4);
  // Without a restart the next frame would take green on to 0.7.
  f.flash.colorChange();
  f.t.Step(1, 0.1f);
  EXPECT_NEAR(f.Color().g, 0.1f, 1e-4) << "back at the hurt colour";
  EXPECT_NEAR(f.flash.timeChange, 0.9f, 1e-4);
}

TEST(ColorChanger, ATargetBelowTheCurrentScaleTintsWithoutAPulse) {
  FlashFixture f;
  f.pulse.transform().SetLocalScale({2, 2, 2});
  f.flash.colorChange();
  f.t.Step(3, 0.1f);
  EXPECT_EQ(f.pulse.transform().localScale(), Vec3(2, 2, 2));
  EXPECT_LT(f.Color().g, 0.5f);
}

TEST(ColorChanger, ReadsTheStartColourFromTheMaterialWhenAsked) {
  test::TestWorld t;
  GameObject& body = t.world.CreateGameObject("Body");
  auto& skin = body.AddComponent<SkinnedMeshRenderer>();
  skin.material().color = {0.2f, 0.4f, 0.6f, 1};
  auto& flash = t.world.CreateGameObject("Pulse").AddComponent<ColorChanger>();
  flash.objectPicker = &body;
  flash.objectColorReference = true;
  // The first step has to copy the material's colour, as startColor is not set here.
  t.Step();
  EXPECT_EQ(flash.startColor, (Rgba{0.2f, 0.4f, 0.6f, 1}));
}

}  // namespace
}  // namespace game
