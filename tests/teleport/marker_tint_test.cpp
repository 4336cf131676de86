// The shipped marker says what a release would do where it stands, by shape as well as colour: a
// solid ring in range, a dashed ring beyond the range, a cross in a wall (with the landing spot
// on the last clear point); the three colours also differ in brightness, so a greyscale screen
// still tells them apart. While aiming, the floor shows the range around the character.

#include "teleport/marker_tint.h"

#include <gtest/gtest.h>

#include "app/game_types.h"
#include "level/game_fixture.h"
#include "platform/assets/assets.h"
#include "platform/assets/content.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "teleport/range_ring.h"

namespace game {
namespace {

using test::PlayField;

float Luminance(Rgba c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

class MarkerLook : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterAllTypes();
    ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  }
  // The play field with the shipped marker.
  static void UseShippedMarker(PlayField& f) {
    const GameObject* marker = Assets::Get().FindTemplate("TpMarker");
    ASSERT_NE(marker, nullptr);
    f.teleport->TpPref = marker->GetComponent<TeleportCheck>();
  }
  // The one shape of the marker's visual that shows, or null when none or several do.
  static GameObject* ShownShape(const MarkerTint& tint) {
    GameObject* shown = nullptr;
    for (const Ref<GameObject>& shape : {tint.ReadyShape, tint.OutOfRangeShape, tint.BlockedShape}) {
      if (!shape || !shape->activeInHierarchy()) continue;
      if (shown) return nullptr;
      shown = shape.get();
    }
    return shown;
  }
};

TEST_F(MarkerLook, EachStateHasItsOwnShapeAndColour) {
  struct Case {
    const char* name;
    Vec3 pressAt, dragTo;
    MarkerTint::State state;
    const char* mesh;
  };
  // Range 5 from the origin; the wall stands 2.3 to 3.7 to the right, within range.
  const Case cases[] = {
      {"in range", {0, 0, 2}, {0, 0, 3}, MarkerTint::State::Ready, "TpMarkerReady"},
      {"beyond the range", {0, 0, 2}, {0, 0, 8}, MarkerTint::State::OutOfRange, "TpMarkerFar"},
      {"behind a wall", {1, 0, 0}, {3, 0, 0}, MarkerTint::State::Blocked, "TpMarkerCross"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayField f;
    UseShippedMarker(f);
    f.MakeWall({3, 0.5f, 0}, {1.4f, 1, 3});
    f.Step();
    f.Press(c.pressAt);
    f.Step(5);
    // A finger slides: a few steps of the way, each held for some frames.
    for (float t : {0.25f, 0.5f, 0.75f, 1.0f}) {
      f.Drag(c.pressAt + (c.dragTo - c.pressAt) * t);
      f.Step(3);
    }
    f.Step(5);
    ASSERT_NE(f.Marker(), nullptr);
    const MarkerTint& tint = *f.Marker()->GetComponent<MarkerTint>();
    EXPECT_EQ(tint.state(), c.state);
    GameObject* shape = ShownShape(tint);
    ASSERT_NE(shape, nullptr) << "exactly one shape shows";
    EXPECT_EQ(shape->GetComponent<MeshFilter>()->sharedMesh.name(), c.mesh);
    const Rgba expected = c.state == MarkerTint::State::Ready        ? tint.readyColor
                          : c.state == MarkerTint::State::OutOfRange ? tint.outOfRangeColor
                                                                     : tint.blockedColor;
    EXPECT_EQ(shape->GetComponent<MeshRenderer>()->material().color, expected);
    // Only a blocked marker shows a landing spot of its own: on the screen over the stored target,
    // which stayed behind when the marker went into the wall (it shows on the wall when the wall
    // hides that floor).
    GameObject* spot = tint.LandingSpot.get();
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->activeInHierarchy(), c.state == MarkerTint::State::Blocked);
    if (c.state == MarkerTint::State::Blocked) {
      const Vec3 target = f.teleport->bufferPointTp;
      EXPECT_LT(target.x, 2.9f);
      const Vec2 drawn = f.ScreenOf(spot->transform().position()), meant = f.ScreenOf(target);
      EXPECT_NEAR(drawn.x, meant.x, 1.0f);
      EXPECT_NEAR(drawn.y, meant.y, 1.0f);
    }
  }
  // The colours differ in brightness too, by a clear step on a greyscale screen.
  PlayField f;
  UseShippedMarker(f);
  f.Press({0, 0, 2});
  f.Step(2);
  ASSERT_NE(f.Marker(), nullptr);
  const MarkerTint& tint = *f.Marker()->GetComponent<MarkerTint>();
  const float ready = Luminance(tint.readyColor), far = Luminance(tint.outOfRangeColor),
              blocked = Luminance(tint.blockedColor);
  EXPECT_GT(std::abs(ready - far), 0.15f);
  EXPECT_GT(std::abs(ready - blocked), 0.15f);
  EXPECT_GT(std::abs(far - blocked), 0.15f);
}

// The range drawn on the floor is the teleport's: centred under the character wherever it
// stands, as wide as RadiusRange, with a dot on its edge along an aim that goes beyond it.
TEST_F(MarkerLook, TheFloorShowsTheRangeAroundTheCharacter) {
  PlayField f;
  UseShippedMarker(f);
  const GameObject* ringTemplate = Assets::Get().FindTemplate("RangeRing");
  ASSERT_NE(ringTemplate, nullptr);
  GameObject& ringObject = f.world.Instantiate(*ringTemplate, &f.line->transform());
  RangeRing& ring = *ringObject.GetComponent<RangeRing>();
  ring.line = f.line;
  f.player->transform().SetPosition({1, 0, 2});
  f.teleport->bufferPointTp = {1, 0, 2};
  f.Step();
  f.Press({1, 0, 4});
  f.Step(5);
  ASSERT_TRUE(ringObject.activeInHierarchy());
  EXPECT_NEAR(ringObject.transform().position().x, 1, 1e-4f);
  EXPECT_NEAR(ringObject.transform().position().z, 2, 1e-4f);
  EXPECT_FLOAT_EQ(ring.radius(), f.teleport->RadiusRange);
  EXPECT_FLOAT_EQ(ring.Edge->transform().lossyScale().x, f.teleport->RadiusRange);
  EXPECT_FALSE(ring.Limit->activeSelf());
  f.Drag({1, 0, 12});  // 10 ahead, range 5: the dot sits 5 ahead
  f.Step(5);
  ASSERT_TRUE(ring.Limit->activeSelf());
  EXPECT_NEAR(ring.Limit->transform().position().x, 1, 1e-3f);
  EXPECT_NEAR(ring.Limit->transform().position().z, 2 + f.teleport->RadiusRange, 1e-3f);
  f.Release({1, 0, 12});
  f.Step();
  EXPECT_FALSE(ringObject.activeInHierarchy());
}

}  // namespace
}  // namespace game
