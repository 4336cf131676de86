// UI layout of anchored widgets across aspect ratios and safe areas, and click routing.

#include "platform/ui/ui_system.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/render/renderer.h"
#include "platform/ui/ui_widgets.h"
#include "support/test_world.h"

namespace game {
namespace {

class UiTest : public ::testing::Test {
 public:
  UiTest() { canvas = &t.world.CreateGameObject("Canvas").AddComponent<Canvas>(); }

  // Without a parent the widget goes directly under the canvas. Position and size are in reference
  // pixels with y upwards, while the rectangles that the tests read back are in screen pixels with
  // y downwards.
  UiRect& Widget(const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size,
                 Transform* parent = nullptr) {
    GameObject& o = t.world.CreateGameObject(name, parent ? parent : &canvas->transform());
    UiRect& r = o.AddComponent<UiRect>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = pivot;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return r;
  }
  UiSystem& ui() { return t.world.GetService<UiSystem>(); }
  void Screen(int w, int h) { t.world.GetService<Renderer>().SetScreenSize(w, h); }
  // Queues the event without handling it: nothing reacts until the world steps, so a press and a
  // release can share one frame.
  void Press(Vec2 p) { t.world.input.Queue({InputEventKind::PointerDown, p, 0}); }
  void Release(Vec2 p) { t.world.input.Queue({InputEventKind::PointerUp, p, 0}); }

  test::TestWorld t;
  Canvas* canvas = nullptr;
};

struct LayoutCase {
  int width, height;
  // In reference pixels, not screen pixels: an inset of 100 on a 540 x 960 screen, at scale 0.5,
  // moves the bar down by 50.
  float safeTop, safeBottom;
  Vec2 topBarMin, topBarMax;        // screen pixels
  Vec2 bottomButtonMin, bottomButtonMax;
  Vec2 backgroundMax;
};
// "540x960" or, with a safe area, "540x960_safe100_60".
std::string LayoutName(const LayoutCase& c) {
  // Only letters, digits and underscores go into the name, because GoogleTest accepts no others in
  // the name of a parameterised test.
  std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
  if (c.safeTop > 0 || c.safeBottom > 0)
    name +=
        "_safe" + std::to_string(static_cast<int>(c.safeTop)) + "_" + std::to_string(static_cast<int>(c.safeBottom));
  return name;
}
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << LayoutName(c); }

// A bar anchored to the top centre (600 x 100, 50 below the top), a button anchored to the bottom
// left corner (200 x 100 at 40, 40) and a full-screen background that ignores the safe area.
class UiLayoutTest : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(UiLayoutTest, AnchoredWidgetsFollowTheScreenAndTheSafeArea) {
  const LayoutCase& c = GetParam();
  Screen(c.width, c.height);
  // With insets of 100 and 60 at 540 x 960, the bar's top is (100 + 50) * 0.5 = 75 from the top of
  // the screen. The button's lower edge is (60 + 40) * 0.5 = 50 above the bottom, at y 910.
  ui().SetSafeArea(c.safeTop, c.safeBottom);
  UiRect& bar = Widget("Bar", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -50}, {600, 100});
  UiRect& button = Widget("Button", {0, 0}, {0, 0}, {0, 0}, {40, 40}, {200, 100});
  UiRect& background = Widget("Background", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  background.ignoreSafeArea = true;
  ui().Layout();
  // The scale of 1.0667 gives thirds of a pixel and the table rounds them to three decimals, so an
  // exact comparison would fail.
  auto near = [](Vec2 a, Vec2 b) { return glm::length(a - b) < 0.01f; };
  EXPECT_TRUE(near(bar.screenMin(), c.topBarMin)) << bar.screenMin().x << "," << bar.screenMin().y;
  EXPECT_TRUE(near(bar.screenMax(), c.topBarMax)) << bar.screenMax().x << "," << bar.screenMax().y;
  EXPECT_TRUE(near(button.screenMin(), c.bottomButtonMin)) << button.screenMin().x << "," << button.screenMin().y;
  EXPECT_TRUE(near(button.screenMax(), c.bottomButtonMax)) << button.screenMax().x << "," << button.screenMax().y;
  EXPECT_TRUE(near(background.screenMin(), {0, 0}));
  EXPECT_TRUE(near(background.screenMax(), c.backgroundMax));
}

// 540x960 scales by 0.5; 1080x2340 (tall) matches the width (scale 1, canvas 2340 high); 1536x2048
// (wide) matches the height (scale 1.0667, canvas 1440 wide).
INSTANTIATE_TEST_SUITE_P(
    Aspects, UiLayoutTest,
    ::testing::Values(
        LayoutCase{540, 960, 0, 0, {120, 25}, {420, 75}, {20, 890}, {120, 940}, {540, 960}},
        LayoutCase{540, 960, 100, 60, {120, 75}, {420, 125}, {20, 860}, {120, 910}, {540, 960}},
        LayoutCase{1080, 2340, 0, 0, {240, 50}, {840, 150}, {40, 2200}, {240, 2300}, {1080, 2340}},
        LayoutCase{1080, 2340, 132, 102, {240, 182}, {840, 282}, {40, 2098}, {240, 2198}, {1080, 2340}},
        LayoutCase{1536, 2048, 0, 0, {448, 53.333f}, {1088, 160}, {42.667f, 1898.667f}, {256, 2005.333f}, {1536, 2048}},
        LayoutCase{
            1536, 2048, 90, 30, {448, 149.333f}, {1088, 256}, {42.667f, 1866.667f}, {256, 1973.333f}, {1536, 2048}}),
    [](const ::testing::TestParamInfo<LayoutCase>& p) { return LayoutName(p.param); });

TEST_F(UiTest, ChildrenAreLaidOutInTheirParentsRectangle) {
  Screen(1080, 1920);
  UiRect& panel = Widget("Panel", {0, 0}, {0, 0}, {0, 0}, {100, 200}, {400, 300});
  // Stretched anchors with a size of -20 and a centred pivot leave a margin of 10 on each side of
  // the panel: 110 to 490 across, and 210 to 490 up from the bottom. Rows count from the top, so
  // the upper edge is at 1920 - 490 = 1430.
  UiRect& fill = Widget("Fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, &panel.transform());
  ui().Layout();
  EXPECT_EQ(fill.screenMin(), Vec2(110, 1920 - 490));
  EXPECT_EQ(fill.screenMax(), Vec2(490, 1920 - 210));
}

class UiClickTest : public UiTest {
 public:
  // At scale 1 the centred button covers x 440 to 640 and y 910 to 1010. The first two points
  // below lie in it, and the third is 60 pixels past its right edge.
  UiClickTest() {
    Screen(1080, 1920);
    rect = &Widget("Button", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    button = &rect->gameObject().AddComponent<Button>();
    button->onClick.AddListener([this] { ++clicks; });
  }
  static constexpr Vec2 kInside{540, 960}, kAlsoInside{620, 990}, kOutside{700, 960};
  UiRect* rect = nullptr;
  Button* button = nullptr;
  int clicks = 0;
};

TEST_F(UiClickTest, PressAndReleaseInsideClicks) {
  Press(kInside);
  t.Step();
  EXPECT_TRUE(button->pressed);
  EXPECT_EQ(clicks, 0);
  // The release may be at another point than the press, as long as both are on the button; the
  // click comes with the release.
  Release(kAlsoInside);
  t.Step();
  EXPECT_FALSE(button->pressed);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiClickTest, PressAndReleaseInOneFrameClicks) {
  Press(kInside);
  Release(kInside);
  // Both events are handled in this one step, in the order they were queued.
  t.Step();
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiClickTest, ReleaseOutsideOrPressOutsideDoesNotClick) {
  Press(kInside);
  t.Step();
  Release(kOutside);
  t.Step();
  EXPECT_FALSE(button->pressed);
  // The reverse order: the press misses, so the release on the button has no press to complete.
  // The count at the end covers both halves.
  Press(kOutside);
  t.Step();
  Release(kInside);
  t.Step();
  EXPECT_EQ(clicks, 0);
}

TEST_F(UiClickTest, HiddenDisabledOrNotInteractableButtonsDoNotClick) {
  struct Case {
    const char* what;
    // Called with false to put the button out of reach and with true to bring it back.
    std::function<void(UiClickTest&, bool)> set;
  };
  const Case cases[] = {
      {"object hidden", [](UiClickTest& f, bool on) { f.rect->gameObject().SetActive(on); }},
      {"button disabled", [](UiClickTest& f, bool on) { f.button->SetEnabled(on); }},
      {"not interactable", [](UiClickTest& f, bool on) { f.button->interactable = on; }},
      {"canvas hidden", [](UiClickTest& f, bool on) { f.canvas->gameObject().SetActive(on); }},
  };
  for (const Case& c : cases) {
    c.set(*this, false);
    Press(kInside);
    Release(kInside);
    t.Step();
    EXPECT_EQ(clicks, 0) << c.what;
    // No step lies between the restore and the next press, so the change has to count at once. The
    // second click also shows that the ignored press left nothing behind.
    c.set(*this, true);
    Press(kInside);
    Release(kInside);
    t.Step();
    EXPECT_EQ(clicks, 1) << c.what << " (restored)";
    clicks = 0;
  }
}

TEST_F(UiClickTest, AnImageOnTopTakesThePress) {
  // Stretched over the whole canvas and created after the button, so it lies on top. It has no
  // button of its own, yet it takes the press.
  UiRect& cover = Widget("Cover", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  Image& image = cover.gameObject().AddComponent<Image>();
  Press(kInside);
  Release(kInside);
  t.Step();
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(ui().IsPointerOverUi());
  // The image still covers the button, but presses now pass through it.
  image.raycastTarget = false;
  Press(kInside);
  Release(kInside);
  t.Step();
  EXPECT_EQ(clicks, 1);
}

// A press that begins on a button or panel is the UI's from its down frame through its up frame,
// wherever the pointer goes and whatever hides meanwhile; a press that begins elsewhere never is.
TEST_F(UiClickTest, ThePressBelongsToWhatItBeganOn) {
  // The panel fills the bottom 300 pixels, y 1620 to 1920, and the label the top 300, y 0 to 300.
  // The button lies between them, and kOutside is clear of all three.
  UiRect& panel = Widget("Panel", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 300});
  panel.gameObject().AddComponent<Image>();
  UiRect& label = Widget("Label", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 300});
  label.gameObject().AddComponent<Image>().raycastTarget = false;
  const struct {
    const char* name;
    Vec2 down, up;
    // Runs after the down frame and before the pointer moves; null where nothing changes during
    // the press.
    std::function<void(UiClickTest&)> whileHeld;
    bool owned;
  } cases[] = {
      {"button", kInside, kInside, nullptr, true},
      {"button, released outside", kInside, kOutside, nullptr, true},
      {"button hidden by its own press", kInside, kInside,
       [](UiClickTest& f) { f.rect->gameObject().SetActive(false); }, true},
      {"panel without a button", {540, 1800}, {540, 900}, nullptr, true},
      {"open screen, released on the button", kOutside, kInside, nullptr, false},
      {"an image that takes no presses", {540, 100}, {540, 100}, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have left the button hidden.
    rect->gameObject().SetActive(true);
    t.Step();
    EXPECT_FALSE(ui().OwnsPointer()) << "no press yet";
    // Asked at the down point before any press: the answer there decides who owns the press that
    // follows.
    EXPECT_EQ(ui().IsOverUi(c.down), c.owned);
    Press(c.down);
    t.Step();
    EXPECT_EQ(ui().OwnsPointer(), c.owned) << "down";
    if (c.whileHeld) c.whileHeld(*this);
    // The pointer moves to the release point and stays there for three frames. The panel's press
    // ends up on open screen at (540, 900), just above the button, and is still owned; the press
    // from open screen ends on the button and is still not.
    t.world.input.Queue({InputEventKind::PointerMove, c.up, 0});
    t.Step(3);
    EXPECT_EQ(ui().OwnsPointer(), c.owned) << "held";
    Release(c.up);
    t.Step();
    // Ownership lasts through the frame that handles the release, so code that looks at the
    // release in that frame still sees whose it was. It ends one step later.
    EXPECT_EQ(ui().OwnsPointer(), c.owned) << "the release frame";
    t.Step();
    EXPECT_FALSE(ui().OwnsPointer()) << "after the release";
  }
}

}  // namespace
}  // namespace game
