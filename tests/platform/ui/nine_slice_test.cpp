// Nine-slice images: the corners of a sprite with borders keep their size (in reference pixels)
// however the image is stretched, the edges and middle stretch, and a bar's fill cuts it cleanly.

#include <gtest/gtest.h>

#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_widgets.h"
#include "support/test_world.h"

namespace game {
namespace {

struct Quad {
  Vec2 min, max, uvMin, uvMax;
};

class NineSliceTest : public ::testing::Test {
 public:
  NineSliceTest() {
    t.world.GetService<Renderer>().SetScreenSize(540, 960);  // half the reference resolution
    const std::uint8_t white[4] = {255, 255, 255, 255};
    t.world.GetService<Renderer>().AddTexture("atlas.png", 1, 1, white);
    // The right half of an atlas; 16 x 16 pixels with borders of 4 (left, right), 2 (bottom), 6 (top).
    sprite.name = "Frame";
    sprite.texture = "atlas.png";
    sprite.uv = {0.5f, 0, 0.5f, 1};
    sprite.size = {16, 16};
    sprite.border = {4, 2, 4, 6};
    GameObject& canvas = t.world.CreateGameObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& o = t.world.CreateGameObject("Frame", &canvas.transform());
    rect = &o.AddComponent<UiRect>();
    rect->anchorMin = rect->anchorMax = rect->pivot = Vec2(0, 0);
    rect->anchoredPosition = {100, 100};
    image = &o.AddComponent<Image>();
    image->sprite = AssetRef<Sprite>(&sprite, "Frame");
  }

  std::vector<Quad> Draw(Vec2 size, float fill = 1) {
    rect->sizeDelta = size;
    image->fillAmount = fill;
    UiPass pass;
    pass.width = 540;
    pass.height = 960;
    t.world.GetService<UiSystem>().CollectOverlay(pass);
    std::vector<Quad> quads;
    for (std::size_t v = 0; v + 3 < pass.vertices.size(); v += 4)
      quads.push_back({pass.vertices[v].position, pass.vertices[v + 2].position, pass.vertices[v].uv,
                       pass.vertices[v + 2].uv});
    return quads;
  }

  test::TestWorld t;
  Sprite sprite;
  UiRect* rect = nullptr;
  Image* image = nullptr;
};

void ExpectNear(Vec2 actual, Vec2 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

TEST_F(NineSliceTest, CornersKeepTheirPixelSizeWhenStretched) {
  // Screen pixels are half reference pixels: borders of 2 (sides), 1 (bottom) and 3 (top).
  for (Vec2 size : {Vec2(16, 16), Vec2(200, 100), Vec2(600, 40), Vec2(30, 400)}) {
    SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
    const std::vector<Quad> q = Draw(size);
    ASSERT_EQ(q.size(), 9u);
    const Vec2 min = rect->screenMin(), max = rect->screenMax();
    // Columns first, rows from the top: q[0] is the top-left corner, q[8] the bottom-right.
    ExpectNear(q[0].min, min, "top-left corner");
    ExpectNear(q[0].max - q[0].min, {2, 3}, "top-left corner size");
    ExpectNear(q[2].max - q[2].min, {2, 1}, "bottom-left corner size");
    ExpectNear(q[6].max - q[6].min, {2, 3}, "top-right corner size");
    ExpectNear(q[8].max, max, "bottom-right corner");
    ExpectNear(q[8].max - q[8].min, {2, 1}, "bottom-right corner size");
    ExpectNear(q[4].max - q[4].min, max - min - Vec2(4, 4), "the middle takes the rest");
    // The corners show the sprite's border texels, whatever the stretch; texture rows from the top.
    ExpectNear(q[0].uvMin, {0.5f, 0}, "top-left uv");
    ExpectNear(q[0].uvMax, {0.5f + 4.0f / 16 * 0.5f, 6.0f / 16}, "top-left uv");
    ExpectNear(q[8].uvMin, {1 - 4.0f / 16 * 0.5f, 1 - 2.0f / 16}, "bottom-right uv");
    ExpectNear(q[8].uvMax, {1, 1}, "bottom-right uv");
  }
}

TEST_F(NineSliceTest, BordersLargerThanTheImageShrinkToMeet) {
  // 6 x 4 reference pixels: 3 x 2 on screen, against borders of 2 + 2 across and 3 + 1 down.
  const std::vector<Quad> q = Draw({6, 4});
  ASSERT_EQ(q.size(), 4u) << "the empty middle row and column are left out";
  ExpectNear(q[0].max - q[0].min, {1.5f, 1.5f}, "top-left");
  ExpectNear(q[3].max - q[3].min, {1.5f, 0.5f}, "bottom-right");
  ExpectNear(q[3].max, rect->screenMax(), "the image's own corner");
}

TEST_F(NineSliceTest, FillCutsTheStretchedImage) {
  // 200 reference pixels wide: 100 on screen; the cut at 30% lies in the middle column.
  const std::vector<Quad> q = Draw({200, 100}, 0.3f);
  ASSERT_EQ(q.size(), 6u);
  const float cut = rect->screenMin().x + 30;
  for (const Quad& quad : q) EXPECT_LE(quad.max.x, cut + 1e-4f);
  ExpectNear(q[0].max - q[0].min, {2, 3}, "the left corners stay whole");
  EXPECT_NEAR(q[5].max.x, cut, 1e-4f);
  // The middle column maps 96 screen pixels onto the texture's middle; 28 of them are drawn.
  const float middleU0 = 0.5f + 0.125f, middleU1 = 1 - 0.125f;
  EXPECT_NEAR(q[5].uvMax.x, middleU0 + (middleU1 - middleU0) * 28.0f / 96.0f, 1e-4f);
  // Past the right border: the right corners come back.
  EXPECT_EQ(Draw({200, 100}, 0.995f).size(), 9u);
}

TEST_F(NineSliceTest, WithoutBordersOneQuad) {
  sprite.border = {};
  const std::vector<Quad> q = Draw({200, 100}, 0.5f);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NEAR(q[0].max.x - q[0].min.x, 50, 1e-4f);
  EXPECT_NEAR(q[0].uvMax.x, 0.75f, 1e-4f);
}

}  // namespace
}  // namespace game
