// The skinned draw path of DrawSource: bone matrices are copied into the pass (at most kMaxBones),
// and the GPU places each vertex at the weighted sum of its bones' transforms.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/camera.h"
#include "platform/render/draw_source.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/render/offscreen_gl.h"  // tests/
#include "support/test_world.h"

namespace game {
namespace {

// A 1 x 2 quad at x -1..0, y -1..1, z 0, facing the camera at z = -1; every vertex hangs half on
// bone 0 and half on bone 1.
Mesh SkinnedQuad() {
  Mesh m;
  for (Vec3 p : {Vec3(-1, -1, 0), Vec3(0, -1, 0), Vec3(0, 1, 0), Vec3(-1, 1, 0)}) {
    MeshVertex v;
    v.position = p;
    v.normal = {0, 0, -1};
    v.bones = {0, 1, 0, 0};
    v.weights = {0.5f, 0.5f, 0, 0};
    m.vertices.push_back(v);
  }
  m.indices = {0, 1, 2, 0, 2, 3};
  m.bindPoses = {Mat4(1.0f), Mat4(1.0f)};
  m.Changed();
  return m;
}

class SkinnedSource final : public DrawSource {
 public:
  void CollectDraws(DrawContext& context) override {
    context.DrawSkinnedMesh(*mesh, *material, bones);
    ++collected;
  }
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  std::vector<Mat4> bones;
  int collected = 0;
};

Camera& MakeCamera(World& world) {
  GameObject& cam = world.CreateGameObject("Camera");
  cam.transform().SetPosition({0, 0, -1});
  Camera& camera = cam.AddComponent<Camera>();
  camera.fieldOfView = 90;  // sees x and y -1..1 at the quad's distance
  camera.backgroundColor = {0, 0, 1, 1};
  return camera;
}

TEST(SkinnedDraw, BonesAreCopiedIntoThePassAndCapped) {
  test::TestWorld t;
  Renderer& r = t.world.GetService<Renderer>();
  Camera& camera = MakeCamera(t.world);
  const Mesh mesh = SkinnedQuad();
  Material material;
  SkinnedSource source;
  source.mesh = &mesh;
  source.material = &material;
  source.bones.assign(DrawContext::kMaxBones + 6, glm::translate(Mat4(1.0f), Vec3(0, 0, 4)));
  source.bones[1] = glm::translate(Mat4(1.0f), Vec3(2, 0, 0));
  r.AddDrawSource(source);
  const ScenePass& pass = r.BuildPass(camera);
  ASSERT_EQ(pass.opaque.size(), 1u);
  const DrawCommand& c = pass.opaque[0];
  EXPECT_EQ(c.mesh, &mesh);
  EXPECT_EQ(c.boneCount, static_cast<std::uint32_t>(DrawContext::kMaxBones));
  ASSERT_EQ(pass.bones.size(), static_cast<std::size_t>(DrawContext::kMaxBones));
  source.bones[1] = Mat4(1.0f);  // the pass holds its own copy
  EXPECT_FLOAT_EQ(pass.bones[c.boneFirst + 1][3][0], 2.0f);

  // No bones: drawn as a static mesh where it stands.
  source.bones.clear();
  const ScenePass& plain = r.BuildPass(camera);
  ASSERT_EQ(plain.opaque.size(), 1u);
  EXPECT_EQ(plain.opaque[0].boneCount, 0u);
  EXPECT_TRUE(plain.bones.empty());
  r.RemoveDrawSource(source);
  EXPECT_TRUE(r.BuildPass(camera).opaque.empty());
}

using SkinnedDrawGl = test::OffscreenGl;

// Bone 0 stays, bone 1 moves 2 to the right: the half-and-half quad lands 1 to the right, in the
// right half of the picture.
TEST_F(SkinnedDrawGl, VerticesFollowTheWeightedBones) {
  Open(64, 64);
  Camera& camera = MakeCamera(scene());
  (void)camera;
  const Mesh mesh = SkinnedQuad();
  Material red;
  red.kind = MaterialKind::Unlit;
  red.color = {1, 0, 0, 1};
  SkinnedSource source;
  source.mesh = &mesh;
  source.material = &red;
  source.bones = {Mat4(1.0f), glm::translate(Mat4(1.0f), Vec3(2, 0, 0))};
  renderer().AddDrawSource(source);
  scene().Step(1.0f / 60);
  RgbImage shot;
  renderer().ReadScreen(shot);
  renderer().RemoveDrawSource(source);
  EXPECT_GE(source.collected, 1);
  EXPECT_EQ(shot.At(16, 32)[2], 255) << "the bind-pose place is empty";
  EXPECT_EQ(shot.At(16, 32)[0], 0);
  EXPECT_EQ(shot.At(48, 32)[0], 255) << "the skinned quad";
  EXPECT_EQ(shot.At(48, 32)[2], 0);
  EXPECT_EQ(shot.At(48, 2)[0], 255) << "its full height";
}

}  // namespace
}  // namespace game
