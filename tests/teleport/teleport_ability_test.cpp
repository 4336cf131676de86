// The aim routine: pressing slows time and shows the line, the marker follows the floor under the
// pointer, the range test reads the marker's previous place (the first of a level its new place),
// walls hold the target back, coins on any aimed path are banked by the next teleport, a press that
// began on the UI is left alone, and Pause freezes everything.

#include <gtest/gtest.h>

#include "framework/game_settings.h"
#include "level/game_fixture.h"
#include "level/level_manager.h"
#include "platform/ui/ui_system.h"

namespace game {
namespace {

using test::PlayField;

TEST(TeleportAbility, PressThatNeverMeetsTheFloorOnlySlowsTimeAndShowsTheLine) {
  PlayField f;
  Money& coin = f.MakeCoin({0, 0.5f, 1});
  f.floor->gameObject().SetActive(false);
  f.Step();
  const Vec3 target = f.teleport->bufferPointTp;
  f.Press({0, 0, 3});
  f.Step(3);
  EXPECT_FALSE(f.tutorUi->activeSelf());
  EXPECT_TRUE(f.line->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(f.world.time.timeScale, f.teleport->TimeScale);
  EXPECT_EQ(f.Marker(), nullptr);
  EXPECT_EQ(f.teleport->bufferPointTp, target);
  EXPECT_TRUE(f.teleport->_moneyToAdd.empty());
  EXPECT_EQ(coin.gameObject().layer(), *ProjectSettings::Get().LayerIndex("Money"));
  f.Release({0, 0, 3});
  f.Step();
  EXPECT_FALSE(f.line->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(f.world.time.timeScale, 1);
}

// The first floor hit of a level makes the marker, starts the level and tests the range where the
// marker was put: the verdict of the last level's aim does not carry over, so a tap right after a
// load teleports only within range.
TEST(TeleportAbility, FirstFloorHitCreatesTheMarkerAndTestsItsRange) {
  const struct {
    bool earlier;
    float z;
    bool teleports;
  } cases[] = {{true, 25, false}, {false, 25, false}, {false, 3, true}, {true, 4.5f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "earlier verdict " << c.earlier << ", tap at z " << c.z);
    PlayField f;
    auto& manager = f.world.CreateGameObject("Levels").AddComponent<LevelManager>();
    f.Step();
    f.teleport->_canTp = c.earlier;
    f.Press({0, 0, c.z});
    f.Step();
    ASSERT_NE(f.Marker(), nullptr);
    EXPECT_TRUE(manager.StartLevel);
    EXPECT_EQ(f.teleport->_canTp, c.teleports);
    EXPECT_NEAR(f.Marker()->transform().position().z, c.z, 1e-3f);
    EXPECT_FALSE(f.teleport->_tpHandler->VisualGO->activeSelf());  // as the template has it
    f.Release({0, 0, c.z});
    f.Step();
    EXPECT_NEAR(f.PlayerPosition().z, c.teleports ? c.z : 0, 1e-3f);
  }
}

// A press that begins on a button or a panel is the UI's: however long it is held and wherever it
// is released, it neither slows time, nor aims, nor teleports, even with an earlier verdict in range.
TEST(TeleportAbility, APressThatBeganOnTheUiNeverAimsOrTeleports) {
  for (bool button : {true, false}) {
    SCOPED_TRACE(button ? "a button" : "a panel");
    PlayField f;
    GameObject& canvas = f.world.CreateGameObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& widget = f.world.CreateGameObject("Widget", &canvas.transform());
    UiRect& rect = widget.AddComponent<UiRect>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    widget.AddComponent<Image>();
    int clicks = 0;
    if (button) widget.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
    f.Step();
    f.teleport->_canTp = true;
    f.Press({0, 0, 3});
    f.Step();
    widget.SetActive(false);  // what the press began on may go: the press is still the UI's
    f.Drag({0, 0, 4});
    f.Step(3);
    EXPECT_EQ(f.world.time.timeScale, 1);
    EXPECT_EQ(f.Marker(), nullptr);
    EXPECT_FALSE(f.line->gameObject().activeSelf());
    f.Release({0, 0, 4});
    f.Step();
    EXPECT_EQ(f.PlayerPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(clicks, 0) << "released off the hidden button";
    // The next press on the open floor aims again.
    f.Press({0, 0, 3});
    f.Step();
    EXPECT_NE(f.Marker(), nullptr);
  }
}

// The range test reads where the marker stood before this frame's placement; exactly RadiusRange
// passes.
TEST(TeleportAbility, RangeTestUsesTheMarkersPreviousPlace) {
  struct Case {
    float previous;
    bool canTp;
  };
  for (Case c : {Case{4.5f, true}, Case{5, true}, Case{5.01f, false}, Case{9, false}}) {
    SCOPED_TRACE(c.previous);
    PlayField f;
    f.Step();
    f.Press({0, 0, 1});
    f.Step();
    ASSERT_NE(f.Marker(), nullptr);
    f.Marker()->transform().SetPosition({0, 0, c.previous});
    f.Drag({0, 0, 20});  // far out of range: this frame's placement does not count yet
    f.Step();
    EXPECT_EQ(f.teleport->_canTp, c.canTp);
    EXPECT_TRUE(f.teleport->_tpHandler->VisualGO->activeSelf());
    EXPECT_NEAR(f.Marker()->transform().position().z, 20, 1e-3f);
    f.Release({0, 0, 20});
    f.Step();
    EXPECT_NEAR(f.PlayerPosition().z, c.canTp ? 20 : 0, 1e-3f);
  }
}

// Inside a wall the marker follows the pointer while the target keeps the last placement made
// while the marker was clear.
TEST(TeleportAbility, MarkerInAWallKeepsFollowingButTheTargetStays) {
  PlayField f;
  f.MakeWall({6, 0.5f, 0}, {2, 1, 8});
  f.teleport->RadiusRange = 10;
  f.Step();
  f.Press({0, 0, 2});
  f.Step(10);
  f.Drag({2, 0, 2});
  f.Step(10);
  EXPECT_TRUE(f.teleport->_tpHandler->IsCanTeleport);
  f.Drag({6, 0, 1});  // into the wall: the marker learns of it at the next physics step
  f.Step(10);
  EXPECT_FALSE(f.teleport->_tpHandler->IsCanTeleport);
  const Vec3 held = f.teleport->bufferPointTp;
  f.Drag({6, 0, -1});
  f.Step(10);
  EXPECT_NEAR(f.Marker()->transform().position().z, -1, 1e-3f);
  EXPECT_EQ(f.teleport->bufferPointTp, held);
  f.Release({6, 0, -1});
  f.Step();
  EXPECT_EQ(f.PlayerPosition(), held);
}

TEST(TeleportAbility, CoinsOfEveryAimedPathAreBankedOnceByTheNextTeleport) {
  PlayField f;
  SavePrefs::SetMoney(10);
  const Ref<Money> ahead(&f.MakeCoin({0, 0.5f, 2}));
  const Ref<Money> right(&f.MakeCoin({2, 0.5f, 0}));
  const Ref<Money> aside(&f.MakeCoin({-3, 0.5f, -3}));
  f.Step();
  // First press, out of range: the release does not teleport and banks nothing; the coin it
  // marked stays marked.
  f.Press({0, 0, 8});
  f.Step(3);
  f.Release({0, 0, 8});
  f.Step();
  EXPECT_EQ(SavePrefs::Money(), 10);
  ASSERT_EQ(f.teleport->_moneyToAdd.size(), 1u);
  EXPECT_EQ(ahead->gameObject().layer(), 0);
  // Second press: aimed ahead, then to the right; only the right coin is on the final path.
  f.melee->isCD = true;
  f.Press({0, 0, 4});
  f.Step(3);
  f.Drag({4, 0, 0});
  f.Step(3);
  EXPECT_EQ(f.teleport->_moneyToAdd.size(), 2u);
  f.Release({4, 0, 0});
  f.Step();
  EXPECT_EQ(SavePrefs::Money(), 12);
  EXPECT_TRUE(f.teleport->_moneyToAdd.empty());
  EXPECT_FALSE(ahead);
  EXPECT_FALSE(right);
  EXPECT_TRUE(aside);
  EXPECT_FALSE(f.melee->isCD);
  EXPECT_NEAR(f.PlayerPosition().x, 4, 1e-3f);
}

// An object on the coin layer without a coin component is named, taken off the layer so the sweep
// ends, and never banked; the real coin behind it is still found.
TEST(TeleportAbility, ANonCoinOnTheCoinLayerIsNamedAndSkipped) {
  PlayField f;
  Collider& stray = f.MakeBox("Stray", {0, 0.5f, 1}, {0.4f, 0.4f, 0.4f}, "Money");
  const Ref<Money> coin(&f.MakeCoin({0, 0.5f, 2}));
  f.Step();
  f.Press({0, 0, 3});
  f.Step(2);
  EXPECT_TRUE(f.tw.log.Contains("no Money component: Stray"));
  EXPECT_EQ(stray.gameObject().layer(), 0);
  ASSERT_EQ(f.teleport->_moneyToAdd.size(), 1u);
  EXPECT_EQ(f.teleport->_moneyToAdd[0], coin);
}

TEST(TeleportAbility, PauseFreezesAPressMidway) {
  PlayField f;
  f.Step();
  f.Press({0, 0, 2});
  f.Step(3);
  f.teleport->Pause = true;
  f.Release({0, 0, 2});
  f.Step(3);
  EXPECT_FLOAT_EQ(f.world.time.timeScale, f.teleport->TimeScale);
  EXPECT_TRUE(f.line->gameObject().activeSelf());
  EXPECT_TRUE(f.teleport->_tpHandler->VisualGO->activeSelf());
  EXPECT_EQ(f.PlayerPosition(), Vec3(0, 0, 0));
  // Resumed, the next release is handled as usual.
  f.teleport->Pause = false;
  f.Press({0, 0, 2});
  f.Step(2);
  f.Release({0, 0, 2});
  f.Step();
  EXPECT_FLOAT_EQ(f.world.time.timeScale, 1);
  EXPECT_FALSE(f.line->gameObject().activeSelf());
  EXPECT_NEAR(f.PlayerPosition().z, 2, 1e-3f);
}

// A finger aims TouchAimOffset reference pixels above its tip (the marker shows above the finger,
// the ray still going through the main camera), unless the setting is off; the mouse aims where it
// points whatever the setting.
TEST(TeleportAbility, AFingerAimsAboveItsTipAndTheMouseWhereItPoints) {
  struct Case {
    const char* name;
    bool finger, settingOn;
    bool lifted;
  };
  for (Case c : {Case{"mouse", false, true, false}, Case{"finger", true, true, true},
                 Case{"finger, switched off", true, false, false}}) {
    SCOPED_TRACE(c.name);
    PlayField f;
    GameSettings::SetAimAboveFingerOn(c.settingOn);
    f.Step();
    const Vec2 pixel = f.ScreenOf({1, 0, 2});
    InputEvent down{InputEventKind::PointerDown, pixel, 0, c.finger};
    f.world.input.Queue(down);
    f.Step(3);
    ASSERT_NE(f.Marker(), nullptr);
    // The play field's screen is 540 x 960: half a reference pixel each.
    const float lift = c.lifted ? f.teleport->TouchAimOffset * 0.5f : 0;
    const Vec2 marker = f.ScreenOf(f.Marker()->transform().position());
    EXPECT_NEAR(marker.x, pixel.x, 0.5f);
    EXPECT_NEAR(marker.y, pixel.y - lift, 0.5f);
    f.world.input.Queue({InputEventKind::PointerUp, pixel, 0, c.finger});
    f.Step();
    const Vec2 landed = f.ScreenOf(f.PlayerPosition());
    EXPECT_NEAR(landed.y, pixel.y - lift, 0.5f) << "the jump goes where the marker showed";
  }
}

TEST(TeleportAbility, DestroyTpHandlerMakesTheNextFloorHitCreateANewMarker) {
  PlayField f;
  f.Step();
  f.Press({0, 0, 2});
  f.Step(2);
  GameObject* first = f.Marker();
  ASSERT_NE(first, nullptr);
  const Ref<GameObject> old(first);
  f.teleport->DestroyTpHandler();
  EXPECT_EQ(f.Marker(), nullptr);
  f.Step();
  EXPECT_FALSE(old);
  ASSERT_NE(f.Marker(), nullptr);
  EXPECT_EQ(f.line->endObj.get(), f.Marker());
}

}  // namespace
}  // namespace game
