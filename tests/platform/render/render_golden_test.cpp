// Golden-image tests of the renderer, drawn through SDL's offscreen driver at 270x480.

#include <functional>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_texture.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/render/offscreen_gl.h"  // tests/

namespace game {
namespace {

using RenderGolden = test::OffscreenGl;

TEST_F(RenderGolden, TestScene) {
  Open(270, 480);
  LoadTestScene("render_test");
  world->Step(3);
  RgbImage shot;
  renderer().ReadScreen(shot);
  ASSERT_EQ(shot.width, 270);
  ASSERT_EQ(shot.height, 480);
  test::ExpectMatchesGolden(shot, "test_scene_270x480");
}

// The cheap shadow quality: a soft disc under each box and the figure instead of the map's shapes.
TEST_F(RenderGolden, TestSceneWithBlobShadows) {
  Open(270, 480);
  renderer().settings.shadowQuality = ShadowQuality::Blob;
  LoadTestScene("render_test");
  world->Step(3);
  RgbImage shot;
  renderer().ReadScreen(shot);
  test::ExpectMatchesGolden(shot, "test_scene_blob_270x480");
}

TEST_F(RenderGolden, FlatTestScene) {
  Open(270, 480);
  renderer().settings.flat = true;
  LoadTestScene("render_test");
  world->Step(3);
  RgbImage shot;
  renderer().ReadScreen(shot);
  test::ExpectMatchesGolden(shot, "test_scene_flat_270x480");
}

// Draws the test scene for `frames` frames in a new world on the open surface (a fresh renderer and
// GL back end), applying `edit` before frame `editAfter` (0: before the first), and reads the screen.
class ShadowReuse : public test::OffscreenGl {
 protected:
  RgbImage Shot(const std::function<void(World&)>& edit, int editAfter, int frames) {
    NewWorld(270, 480);
    LoadTestScene("render_test");
    for (int i = 0; i < frames; ++i) {
      if (i == editAfter) edit(scene());
      world->Step(1);
    }
    RgbImage shot;
    renderer().ReadScreen(shot);
    return shot;
  }
};

// The shadow map is kept while nothing that casts moves; a caster moved (or an animated figure's
// bones) redraws it, so the picture matches a scene that had the caster there from the start. The
// lit pass reads the map an earlier frame finished (it never waits for this frame's shadow pass),
// so the change reaches the shadows one frame later; a fresh scene's first frame has them at once.
TEST_F(ShadowReuse, MovedCasterOrLightGivesTheSamePictureAsAFreshScene) {
  Open(270, 480);
  struct Case {
    const char* what;
    std::function<void(World&)> edit;
  };
  const Case cases[] = {
      // The box stays inside the floor's bounds, so the light's view does not change with it.
      {"box moved", [](World& w) { w.Find("Box 1")->transform().SetPosition({0.3f, 0.5f, 3.5f}); }},
      {"box turned", [](World& w) { w.Find("Box 2")->transform().SetEulerAngles({0, 10, 0}); }},
      {"sun turned", [](World& w) { w.Find("Sun")->transform().SetEulerAngles({40, -20, 0}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RgbImage later = Shot(c.edit, 2, 4);
    const RgbImage fresh = Shot(c.edit, 0, 1);
    const RgbImage untouched = Shot([](World&) {}, 0, 1);
    const std::string diff = std::string(GAME_BINARY_DIR) + "/shadow_reuse.diff.png";
    EXPECT_EQ(test::CompareImages(fresh, later, 0, diff).differing, 0);
    EXPECT_GT(test::CompareImages(untouched, later, 0, "").differing, 0);  // the edit shows
  }
}

// With shadows off in the settings the frame is the one of a sun that casts none: the same picture
// and no shadow-map draws.
TEST_F(ShadowReuse, ShadowsOffInTheSettingsDrawNone) {
  Open(270, 480);
  const RgbImage noCasting = Shot([](World& w) { w.Find("Sun")->GetComponent<Light>()->shadows = false; }, 0, 1);
  const int noCastingDraws = renderer().lastFrameDrawCalls();
  const RgbImage settingOff = Shot([this](World&) { renderer().settings.shadowQuality = ShadowQuality::Off; }, 0, 1);
  const std::string diff = std::string(GAME_BINARY_DIR) + "/shadows_off.diff.png";
  EXPECT_EQ(test::CompareImages(noCasting, settingOff, 0, diff).differing, 0);
  EXPECT_EQ(renderer().lastFrameDrawCalls(), noCastingDraws);
}

// A camera looking at an unlit quad that fills the top half of its view: the read-back's first row
// is the top of the picture, and a rectangle read lands at pixel (0, 0) of the image.
TEST_F(RenderGolden, CaptureRowsRunTopToBottom) {
  Open(64, 64);
  static Mesh quad = [] {
    Mesh m;
    // A 2 x 1 quad from y = 0 to 1 facing -z, counter-clockwise seen from the camera.
    for (Vec3 p : {Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(-1, 1, 0)}) m.vertices.push_back({p, {0, 0, -1}});
    m.indices = {0, 1, 2, 0, 2, 3};
    m.Changed();
    return m;
  }();
  static Material red = [] {
    Material m;
    m.kind = MaterialKind::Unlit;
    m.color = {1, 0, 0, 1};
    return m;
  }();
  GameObject& cam = scene().CreateGameObject("Camera");
  cam.transform().SetPosition({0, 0, -1});
  Camera& camera = cam.AddComponent<Camera>();
  camera.fieldOfView = 90;  // the view spans y -1..1 at the quad's distance
  camera.backgroundColor = {0, 0, 1, 1};
  GameObject& q = scene().CreateGameObject("Quad");
  q.AddComponent<MeshFilter>().sharedMesh = AssetRef<Mesh>(&quad, "quad");
  q.AddComponent<MeshRenderer>().sharedMaterial = AssetRef<Material>(&red, "red");

  RenderTexture target(scene(), 32, 20);
  camera.SetTargetTexture(&target);
  camera.Render();
  RgbImage image;
  target.ReadPixels(image);
  ASSERT_EQ(image.width, 32);
  ASSERT_EQ(image.height, 20);
  const std::uint8_t top[3] = {image.At(16, 0)[0], image.At(16, 0)[1], image.At(16, 0)[2]};
  const std::uint8_t bottom[3] = {image.At(16, 19)[0], image.At(16, 19)[1], image.At(16, 19)[2]};
  EXPECT_EQ(top[0], 255);
  EXPECT_EQ(top[2], 0);
  EXPECT_EQ(bottom[0], 0);
  EXPECT_EQ(bottom[2], 255);
  EXPECT_EQ(image.pixels.size(), 32u * 20u * 3u);

  // The bottom-right 8 x 4 corner, and a rectangle hanging off the target (black outside).
  RgbImage corner;
  target.ReadPixels(corner, 24, 16, 8, 4);
  EXPECT_EQ(corner.At(0, 0)[2], 255);
  RgbImage off;
  target.ReadPixels(off, 20, 0, 16, 2);
  EXPECT_EQ(off.At(0, 0)[0], 255);  // inside: the quad's top row
  EXPECT_EQ(off.At(15, 1)[0], 0);   // outside the target
  EXPECT_EQ(off.At(15, 1)[2], 0);
}

}  // namespace
}  // namespace game
