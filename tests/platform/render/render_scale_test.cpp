// The render scale: the 3D scene drawn at a fraction of the screen's pixels and stretched, the UI
// drawn at full resolution on top, with its layout and hit rectangles untouched.

#include "platform/render/offscreen_gl.h"  // tests/
#include "platform/scene/game_object.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_widgets.h"

namespace game {
namespace {

class RenderScale : public test::OffscreenGl {
 protected:
  static constexpr int kWidth = 270, kHeight = 480;

  // The test scene with a solid button on top: 300 x 160 reference pixels, 200 below the centre.
  void SetUp() override {
    Open(kWidth, kHeight);
    LoadTestScene("render_test");
    GameObject& canvas = scene().CreateGameObject("Test Canvas");
    canvas.AddComponent<Canvas>().sortingOrder = 10;
    GameObject& o = scene().CreateGameObject("Test Button", &canvas.transform());
    rect = &o.AddComponent<UiRect>();
    rect->anchoredPosition = {0, -200};
    rect->sizeDelta = {300, 160};
    o.AddComponent<Image>().color = {0.9f, 0.2f, 0.6f, 1};
    o.AddComponent<Button>().onClick.AddListener([this] { ++clicks; });
  }

  // Presses and releases at `pixel`, then draws one more frame and reads the screen.
  void Tap(Vec2 pixel) {
    scene().input.Queue({InputEventKind::PointerDown, pixel, 0});
    scene().input.Queue({InputEventKind::PointerUp, pixel, 0});
    world->Step(1);
  }
  RgbImage Shot() {
    world->Step(1);
    RgbImage shot;
    renderer().ReadScreen(shot);
    return shot;
  }

  UiRect* rect = nullptr;
  int clicks = 0;
};

TEST_F(RenderScale, UiKeepsItsPixelsAndHitRectanglesAtEveryScale) {
  world->Step(2);
  const Vec2 min = rect->screenMin(), max = rect->screenMax();
  const RgbImage full = Shot();
  for (float scale : {1.0f, 0.75f, 0.5f, 0.3f}) {
    SCOPED_TRACE(scale);
    renderer().settings.renderScale = scale;
    const RgbImage shot = Shot();
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    EXPECT_EQ(renderer().sceneSize(), glm::round(Vec2(kWidth, kHeight) * scale));
    EXPECT_EQ(rect->screenMin(), min);
    EXPECT_EQ(rect->screenMax(), max);
    // The button's pixels are the UI's own, drawn at full resolution over the stretched scene.
    const test::ImageDifference inButton = [&] {
      RgbImage a, b;
      const int x0 = static_cast<int>(min.x) + 1, y0 = static_cast<int>(min.y) + 1;
      const int w = static_cast<int>(max.x) - x0 - 1, h = static_cast<int>(max.y) - y0 - 1;
      a.Resize(w, h);
      b.Resize(w, h);
      for (int y = 0; y < h; ++y) {
        std::copy_n(full.At(x0, y0 + y), w * 3, a.At(0, y));
        std::copy_n(shot.At(x0, y0 + y), w * 3, b.At(0, y));
      }
      return test::CompareImages(a, b, 0, std::string(GAME_BINARY_DIR) + "/render_scale_button.diff.png");
    }();
    EXPECT_EQ(inButton.differing, 0);
    // Just inside each corner clicks; just outside does not.
    const int before = clicks;
    for (Vec2 p : {min + 0.5f, max - 0.5f, Vec2(min.x + 0.5f, max.y - 0.5f)}) Tap(p);
    EXPECT_EQ(clicks, before + 3);
    for (Vec2 p : {min - 1.0f, max + 1.0f, Vec2(max.x + 1, min.y + 5)}) Tap(p);
    EXPECT_EQ(clicks, before + 3);
  }
  // The scene itself was drawn smaller: the stretched picture differs from the full one.
  renderer().settings.renderScale = 0.5f;
  // A difference is expected here, so no diff picture is written.
  EXPECT_GT(test::CompareImages(full, Shot(), 10, "").differing, 100);
  renderer().settings.renderScale = 1;
  EXPECT_EQ(
      test::CompareImages(full, Shot(), 0, std::string(GAME_BINARY_DIR) + "/render_scale_back.diff.png").differing, 0);
}

}  // namespace
}  // namespace game
