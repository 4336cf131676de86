// View culling: a draw is kept when it can show in the camera's picture or, through the shadow
// map, darken it; the rest is left out of the pass, and the picture stays the same. Repeated
// meshes are drawn together, so the draw calls do not grow with their number.

#include "platform/render/view_culling.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/offscreen_gl.h"  // tests/
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "support/test_world.h"

namespace game {
namespace {

// A camera at (0, 10, -10) looking down at the origin at 45 degrees, 60 degrees high, 9:16.
Mat4 ViewProjection() {
  const Mat4 view = glm::lookAtLH(Vec3(0, 10, -10), Vec3(0), Vec3(0, 1, 0));
  return glm::perspectiveLH_NO(glm::radians(60.0f), 9.0f / 16.0f, 0.3f, 1000.0f) * view;
}

Bounds Box(Vec3 centre, float half = 0.5f) { return Bounds{centre - half, centre + half}; }

TEST(Frustum, KeepsWhatTheCameraSeesAndDropsTheRest) {
  const Frustum view = Frustum::Of(ViewProjection());
  const Frustum near = Frustum::Of(ViewProjection(), 20);
  struct Case {
    const char* what;
    Bounds box;
    bool inView, withinTwenty;
  };
  const Case cases[] = {
      {"at the point looked at", Box({0, 0, 0}), true, true},
      {"behind the camera", Box({0, 10, -15}), false, false},
      {"far to the left", Box({-40, 0, 0}), false, false},
      {"above the camera", Box({0, 30, -10}), false, false},
      {"straddling the left edge", Box({-5.5f, 0, 0}, 2), true, true},  // the edge is near x = -4.6
      {"far ahead, in view", Box({0, 0, 20}), true, false},
      {"empty", Bounds{}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(view.Intersects(c.box), c.inView);
    EXPECT_EQ(near.Intersects(c.box), c.withinTwenty);
  }
}

TEST(Frustum, ABoxSweptDownTheLightReachesTheGroundItShades) {
  // A pillar behind the camera, lit from behind it: its shadow falls forward onto the floor.
  const Vec3 light = glm::normalize(Vec3(0, -1, 1));
  const Bounds pillar{{-0.5f, 0, -16}, {0.5f, 12, -15}};
  const Bounds swept = SweptTowards(pillar, light, 0);
  EXPECT_FLOAT_EQ(swept.min.y, 0);
  EXPECT_FLOAT_EQ(swept.max.z, -15 + 12);  // 12 down is 12 forward at 45 degrees
  EXPECT_FALSE(Frustum::Of(ViewProjection()).Intersects(pillar));
  EXPECT_TRUE(Frustum::Of(ViewProjection()).Intersects(swept));
  // Light from below, or a box under the ground, sweeps nothing.
  EXPECT_EQ(SweptTowards(pillar, Vec3(0, 1, 0), 0).max, pillar.max);
  EXPECT_EQ(SweptTowards(pillar, light, 20).min, pillar.min);
}

// A headless scene: a camera over a floor, a cube of one mesh at each named place.
class CulledPass : public ::testing::Test {
 protected:
  void SetUp() override {
    cube.name = "cube";
    for (Vec3 p : {Vec3(-0.5f, 0, -0.5f), Vec3(0.5f, 0, -0.5f), Vec3(0.5f, 1, 0.5f), Vec3(-0.5f, 1, 0.5f)})
      cube.vertices.push_back({p});
    cube.indices = {0, 1, 2, 0, 2, 3};
    cube.Changed();
    GameObject& cam = t.world.CreateGameObject("Camera");
    cam.transform().SetPosition({0, 10, -10});
    cam.transform().SetEulerAngles({45, 0, 0});
    camera = &cam.AddComponent<Camera>();
    GameObject& sun = t.world.CreateGameObject("Sun");
    sun.transform().SetEulerAngles({45, 0, 0});  // light travels forward and down
    sun.AddComponent<Light>();
  }
  GameObject& Place(const char* name, Vec3 position, Vec3 scale = Vec3(1)) {
    GameObject& o = t.world.CreateGameObject(name);
    o.transform().SetPosition(position);
    o.transform().SetLocalScale(scale);
    o.AddComponent<MeshFilter>().sharedMesh = AssetRef<Mesh>(&cube, "cube");
    o.AddComponent<MeshRenderer>();
    return o;
  }
  // The commands of the pass, by the height of their model's origin (the tests give each a height).
  const DrawCommand* Find(const ScenePass& pass, float y) {
    for (const DrawCommand& c : pass.opaque)
      if (std::abs(c.model[3].y - y) < 1e-4f) return &c;
    return nullptr;
  }

  test::TestWorld t;
  Mesh cube;
  Camera* camera = nullptr;
};

TEST_F(CulledPass, KeepsTheVisibleAndTheCastersThatShadeTheViewDropsTheRest) {
  Place("Floor", {0, -1, 5}, {30, 1, 40});
  Place("In view", {0, 0.01f, 0});
  Place("Behind the camera", {0, 0.02f, -20});
  Place("Far to the side", {-60, 0.03f, 0});
  // Outside the view, below its bottom edge, but lit from behind: its shadow falls into the view.
  Place("Tall, shading the view", {0, 0.04f, -12}, {1, 14, 1});
  Renderer& r = t.world.GetService<Renderer>();
  for (ShadowQuality quality : {ShadowQuality::Map, ShadowQuality::Blob, ShadowQuality::Off}) {
    SCOPED_TRACE(static_cast<int>(quality));
    r.settings.shadowQuality = quality;
    r.BuildPass(*camera);  // the first pass learns where this view's ground is
    const ScenePass& pass = r.BuildPass(*camera);
    ASSERT_TRUE(Find(pass, 0.01f));
    EXPECT_TRUE(Find(pass, 0.01f)->visible);
    EXPECT_TRUE(Find(pass, -1));
    EXPECT_FALSE(Find(pass, 0.02f));
    EXPECT_FALSE(Find(pass, 0.03f));
    const DrawCommand* tall = Find(pass, 0.04f);
    if (quality == ShadowQuality::Map) {
      ASSERT_TRUE(tall);
      EXPECT_FALSE(tall->visible);
      EXPECT_TRUE(tall->castShadows);
    } else {
      EXPECT_FALSE(tall);
    }
    EXPECT_EQ(r.lastPassCulled(), quality == ShadowQuality::Map ? 2 : 3);
  }
}

// A mesh with stand-ins is drawn whole near the eye and by the coarsest stand-in that still covers
// its size on screen farther away; the view's pixel height decides, so a phone's larger screen
// keeps more detail at the same distance.
TEST_F(CulledPass, FarCopiesOfAMeshDrawItsCoarserStandIns) {
  auto middle = std::make_shared<Mesh>(cube), far = std::make_shared<Mesh>(cube);
  cube.lods = {{middle, 40}, {far, 20}};
  // The cube's bounds are 1.73 across; the camera's 60-degree view is 960 pixels high (headless).
  // Each cube lies on the view's axis, `depth` from the eye (its height names it below).
  auto onAxis = [&](const char* name, float depth, float scale = 1) {
    return Place(name, Vec3(0, 10, -10) + depth * glm::normalize(Vec3(0, -1, 1)), Vec3(scale)).transform().position().y;
  };
  const float nearY = onAxis("Near", 14);                     // about 100 pixels
  const float fartherY = onAxis("Farther", 57);               // about 25
  const float farY = onAxis("Far", 120);                      // about 12
  const float bigY = onAxis("Twice as big, as far", 121, 2);  // about 24
  Renderer& r = t.world.GetService<Renderer>();
  r.settings.shadowQuality = ShadowQuality::Off;
  struct Case {
    float y;
    const Mesh* drawn960;
    const Mesh* drawn1920;
  };
  const Case cases[] = {{nearY, &cube, &cube},
                        {fartherY, middle.get(), &cube},
                        {farY, far.get(), middle.get()},
                        {bigY, middle.get(), &cube}};
  for (int height : {960, 1920}) {
    r.SetScreenSize(height * 9 / 16, height);
    const ScenePass& pass = r.BuildPass(*camera);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "y " << c.y << ", " << height << " pixels high");
      const DrawCommand* d = Find(pass, c.y);
      ASSERT_TRUE(d);
      EXPECT_EQ(d->mesh, height == 960 ? c.drawn960 : c.drawn1920);
    }
  }
}

// With a GPU: a field of cubes of one mesh around and behind the camera, lit with shadows. Culled
// and not, the picture is the same; repeated cubes cost no more draw calls than a few.
class CulledPicture : public test::OffscreenGl {
 protected:
  void Build(int side) {
    NewWorld(90, 160);
    if (HasFatalFailure()) return;
    cube = Mesh{};
    for (Vec3 p : {Vec3(-0.5f, 0, -0.5f), Vec3(0.5f, 0, -0.5f), Vec3(0.5f, 0, 0.5f), Vec3(-0.5f, 0, 0.5f)}) {
      cube.vertices.push_back({p, {0, 1, 0}});
      cube.vertices.push_back({p + Vec3(0, 1, 0), {0, 1, 0}});
    }
    // A box: bottom, top and four sides (normals are rough; the picture only has to match itself).
    cube.indices = {0, 4, 2, 0, 6, 4, 1, 3, 5, 1, 5, 7, 0, 2, 3, 0, 3, 1,
                    2, 4, 5, 2, 5, 3, 4, 6, 7, 4, 7, 5, 6, 0, 1, 6, 1, 7};
    cube.Changed();
    GameObject& cam = scene().CreateGameObject("Camera");
    cam.transform().SetPosition({0, 12, -8});
    cam.transform().SetEulerAngles({55, 0, 0});
    camera = &cam.AddComponent<Camera>();
    GameObject& sun = scene().CreateGameObject("Sun");
    sun.transform().SetEulerAngles({50, -30, 0});
    sun.AddComponent<Light>();
    GameObject& floor = scene().CreateGameObject("Floor");
    floor.transform().SetPosition({0, -1, 0});
    floor.transform().SetLocalScale({200, 1, 200});
    floor.AddComponent<MeshFilter>().sharedMesh = AssetRef<Mesh>(&cube, "cube");
    floor.AddComponent<MeshRenderer>();
    for (int x = 0; x < side; ++x)
      for (int z = 0; z < side; ++z) {
        GameObject& o = scene().CreateGameObject("Cube");
        o.transform().SetPosition({(x - side / 2) * 3.0f, 0, (z - side / 2) * 3.0f});
        o.AddComponent<MeshFilter>().sharedMesh = AssetRef<Mesh>(&cube, "cube");
        o.AddComponent<MeshRenderer>();
      }
  }
  RgbImage Shot() {
    world->Step(3);  // the shadow map of an earlier frame is the one read
    RgbImage shot;
    renderer().ReadScreen(shot);
    return shot;
  }
  Mesh cube;
  Camera* camera = nullptr;
};

TEST_F(CulledPicture, CullingChangesNoPixelAndRepeatsCostNoDrawCalls) {
  Open(90, 160);
  for (ShadowQuality quality : {ShadowQuality::Map, ShadowQuality::Blob}) {
    SCOPED_TRACE(static_cast<int>(quality));
    Build(24);
    renderer().settings.shadowQuality = quality;
    renderer().settings.cullToView = false;
    const RgbImage everything = Shot();
    const int everythingCalls = renderer().lastFrameDrawCalls();
    renderer().settings.cullToView = true;
    const RgbImage culled = Shot();
    EXPECT_GT(renderer().lastPassCulled(), 24 * 24 / 2);
    const std::string diff = std::string(GAME_BINARY_DIR) + "/culling.diff.png";
    EXPECT_EQ(test::CompareImages(everything, culled, 0, diff).differing, 0);
    // 576 cubes drawn, culled or not, in the same few calls (shadow map, lit pass, blobs).
    EXPECT_LE(everythingCalls, 6);
    EXPECT_EQ(renderer().lastFrameDrawCalls(), everythingCalls);
  }
}

}  // namespace
}  // namespace game
