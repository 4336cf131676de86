// What the aim shows and answers. The shipped marker says what a release would do where it
// stands, by shape as well as colour: a solid ring in range, a dashed ring beyond the range, a
// cross in a wall (with the landing spot on the last clear point); the three colours also differ
// in brightness, so a greyscale screen still tells them apart. While aiming, the floor shows the
// range around the character. A release that leaves the character where it stood answers at once
// (the refusal sound, the marker's echo, the first few times a word) and changes nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "app/game_types.h"
#include "level/game_fixture.h"
#include "platform/assets/assets.h"
#include "platform/assets/content.h"
#include "platform/audio/audio.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "teleport/marker_tint.h"
#include "teleport/range_ring.h"
#include "teleport/refusal_hint.h"

namespace game {
namespace {

using test::PlayField;

float Luminance(Rgba c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

class AimFeedback : public testing::Test {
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
  // The HUD's word for refusals, on a canvas of its own.
  static RefusalHint& AddRefusalHint(PlayField& f) {
    GameObject& canvas = f.world.CreateGameObject("Canvas");
    canvas.AddComponent<Canvas>();
    const GameObject* hints = Assets::Get().FindTemplate("AimHints");
    EXPECT_NE(hints, nullptr);
    return *f.world.Instantiate(*hints, &canvas.transform()).GetComponent<RefusalHint>();
  }
  static int Plays(const Audio& audio, const std::string& sound) {
    return static_cast<int>(std::count_if(audio.plays().begin(), audio.plays().end(),
                                          [&](const Audio::RecordedPlay& p) { return p.sound == sound; }));
  }
  // How high the shipped exit's pad stands above the floor: the tallest thing lying flat on it.
  static float ExitPadTop() {
    const GameObject* exit = Assets::Get().FindTemplate("Exit");
    const Transform* pad = exit ? exit->transform().Find("Pad") : nullptr;
    const MeshFilter* mesh = pad ? pad->gameObject().GetComponent<MeshFilter>() : nullptr;
    EXPECT_NE(mesh, nullptr);
    if (!mesh || !mesh->sharedMesh.get()) return 0;
    return pad->localPosition().y + mesh->sharedMesh->boundsMax.y * pad->localScale().y;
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

TEST_F(AimFeedback, EachStateHasItsOwnShapeAndColour) {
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
    if (c.state != MarkerTint::State::Blocked) {
      // On the floor, over the exit's pad too: aimed at the exit, the marker must not vanish in it.
      EXPECT_GT(shape->transform().position().y - f.Marker()->transform().position().y, ExitPadTop());
    }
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
TEST_F(AimFeedback, TheFloorShowsTheRangeAroundTheCharacter) {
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

// Refused twice the same way (too far; a wall again, which lands where the character stands), a
// release plays the refusal, shakes the marker's echo and, for the first MaxShows refusals of a
// kind, shows its word; the character, the coins, the marked coins and the time scale are as a
// plain release leaves them. A release that lands plays no refusal.
TEST_F(AimFeedback, ARefusedReleaseAnswersAndChangesNothingElse) {
  PlayField f;
  UseShippedMarker(f);
  RefusalHint& hint = AddRefusalHint(f);
  Audio& audio = f.world.GetService<Audio>();
  audio.StartRecording();
  f.MakeWall({3, 0.5f, 0}, {1.4f, 1, 3});
  SavePrefs::SetMoney(10);
  const Ref<Money> coin(&f.MakeCoin({1.15f, 0.5f, 4.5f}));  // on the far aim's path
  f.Step();
  // Into the wall by sliding: the target stays short of it, and the release jumps there.
  f.Press({1, 0, 0});
  f.Step(3);
  for (float x : {1.5f, 2.0f, 2.5f, 3.0f}) {
    f.Drag({x, 0, 0});
    f.Step(3);
  }
  f.Release({3, 0, 0});
  f.Step();
  ASSERT_GT(f.PlayerPosition().x, 1.5f);
  EXPECT_EQ(Plays(audio, "TeleportRefused"), 0) << "that release landed";
  f.Step(60);
  struct Case {
    const char* name;
    Vec3 aim;
    const char* word;
  };
  // The wall first: aimed far, the clear marker would take the target with it.
  const Case cases[] = {{"the wall again", {3, 0, 0.5f}, "Blocked"}, {"too far", {0, 0, 9}, "Too far"}};
  for (const Case& c : cases) {
    for (int attempt = 1; attempt <= hint.MaxShows + 1; ++attempt) {
      SCOPED_TRACE(std::string(c.name) + ", attempt " + std::to_string(attempt));
      const int refusals = Plays(audio, "TeleportRefused");
      const Vec3 before = f.PlayerPosition();
      const std::size_t marked = f.teleport->_moneyToAdd.size();
      f.Press(c.aim);
      f.Step(6);
      f.Release(c.aim);
      f.Step();
      EXPECT_EQ(Plays(audio, "TeleportRefused"), refusals + 1);
      EXPECT_EQ(f.PlayerPosition(), before);
      EXPECT_EQ(SavePrefs::Money(), 10);
      EXPECT_TRUE(coin);
      EXPECT_GE(f.teleport->_moneyToAdd.size(), marked) << "what the aim marked stays marked";
      EXPECT_FLOAT_EQ(f.world.time.timeScale, 1);
      EXPECT_TRUE(f.Marker()->GetComponent<MarkerTint>()->echoing());
      EXPECT_FALSE(f.teleport->_tpHandler->VisualGO->activeSelf());
      const bool worded = attempt <= hint.MaxShows;
      EXPECT_EQ(hint.showing(), worded);
      if (worded) {
        EXPECT_EQ(hint.Label->text, c.word);
      }
      f.Step(120);  // the answer has played out
      EXPECT_FALSE(hint.showing());
      EXPECT_FALSE(f.Marker()->GetComponent<MarkerTint>()->echoing());
    }
  }
  // The coin the far aims crossed is marked, not banked: the next teleport that lands banks it.
  EXPECT_EQ(f.teleport->_moneyToAdd.size(), 1u);
  EXPECT_TRUE(coin);
}

// A landing by a wall leaves the character's whole body clear of it, and lands where the marker
// said: on the ready marker's point, or on the landing spot that a blocked marker shows; where
// nothing clear was aimed this press, the release is refused as blocked. The wall's contact with
// the marker's trigger comes a physics step late, so a marker slid or flicked into a wall once
// took the in-wall point, and a marker just clear of it left the body partly inside.
TEST_F(AimFeedback, ALandingByAWallLeavesTheBodyClearWhereTheMarkerSaid) {
  struct Case {
    float wallAt;   // distance of the wall's face from the character
    float degrees;  // the aim's angle from straight at the wall
    int steps;      // the finger's slide from the character into the wall, 1: a flick
  };
  const Case cases[] = {{2, 0, 12},    {2, 0, 1},     {2, 40, 12},  {2, 40, 1},   {2, 70, 12},
                        {3.5f, 0, 12}, {3.5f, 55, 3}, {0.7f, 0, 6}, {0.7f, 50, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("wall " + std::to_string(c.wallAt) + ", " + std::to_string(c.degrees) + " degrees, " +
                 std::to_string(c.steps) + " steps");
    PlayField f;
    UseShippedMarker(f);
    RefusalHint& hint = AddRefusalHint(f);
    f.teleport->RadiusRange = 10;
    const float thickness = 1.4f;
    f.MakeWall({c.wallAt + thickness / 2, 0.5f, 0}, {thickness, 1, 30});
    const float radius = f.player->gameObject().GetComponent<CapsuleCollider>()->radius;
    f.Step();
    const float a = glm::radians(c.degrees);
    const Vec3 along{std::cos(a), 0, std::sin(a)};
    // Into the wall, half its thickness deep.
    const Vec3 end = along * ((c.wallAt + thickness / 2) / along.x);
    f.Press(along * 0.3f);
    f.Step(3);
    for (int i = 1; i <= c.steps; ++i) {
      f.Drag(along * 0.3f + (end - along * 0.3f) * (static_cast<float>(i) / c.steps));
      f.Step(2);
    }
    f.Step(3);
    const MarkerTint& tint = *f.Marker()->GetComponent<MarkerTint>();
    EXPECT_EQ(tint.state(), MarkerTint::State::Blocked) << "the marker is in the wall";
    const GameObject& spot = *tint.LandingSpot;
    const std::optional<Vec3> shown =
        spot.activeInHierarchy() ? std::optional<Vec3>(f.teleport->bufferPointTp) : std::nullopt;
    if (shown) {
      const Vec2 drawn = f.ScreenOf(spot.transform().position()), meant = f.ScreenOf(*shown);
      EXPECT_NEAR(drawn.x, meant.x, 1.0f);
      EXPECT_NEAR(drawn.y, meant.y, 1.0f);
    }
    f.Release(end);
    f.Step(2);
    const Vec3 landed = f.PlayerPosition();
    for (const Ref<Collider>& hit :
         PhysicsWorld::Of(f.world).OverlapSphere(landed + Vec3(0, radius, 0), radius - 1e-3f))
      EXPECT_FALSE(hit && hit->CompareTag("Wall")) << "the body stands clear of the wall at x " << landed.x;
    if (shown && glm::distance(*shown, Vec3(0)) > 0.05f) {
      EXPECT_LT(glm::distance(landed, *shown), 1e-3f) << "where the landing spot showed";
    } else {
      EXPECT_EQ(landed, Vec3(0)) << "nothing clear was aimed: the character stays";
      EXPECT_TRUE(hint.showing());
      EXPECT_EQ(hint.Label->text, "Blocked");
    }
  }
}

}  // namespace
}  // namespace game
