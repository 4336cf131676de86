// Golden-image tests of the renderer, drawn through SDL's offscreen driver at 270x480.

#include "platform/render/camera.h"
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

TEST_F(RenderGolden, FlatTestScene) {
  Open(270, 480);
  renderer().settings.flat = true;
  LoadTestScene("render_test");
  world->Step(3);
  RgbImage shot;
  renderer().ReadScreen(shot);
  test::ExpectMatchesGolden(shot, "test_scene_flat_270x480");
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
