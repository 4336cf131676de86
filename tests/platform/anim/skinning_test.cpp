#include <gtest/gtest.h>

#include "platform/anim/humanoid_recipe.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/anim/sword_recipe.h"
#include "support/test_world.h"

namespace game {
namespace {

using test::TestWorld;

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Skinning, VertexOnTwoBonesMatchesTheHandComputedBlend) {
  TestWorld tw;
  Skeleton skeleton;
  skeleton.bones = {{"Root", -1, {0, 0, 0}, math::Identity()}, {"Tip", 0, {0, 1, 0}, math::Identity()}};
  Mesh mesh;
  MeshVertex v;
  v.position = {0, 1.5f, 0};
  v.normal = {1, 0, 0};
  v.bones = {0, 1, 0, 0};
  v.weights = {0.5f, 0.5f, 0, 0};
  mesh.vertices = {v};
  skeleton.WriteBindPoses(mesh);

  GameObject& body = tw.world.CreateGameObject("Body");
  auto bones = skeleton.Build(body.transform());
  auto& skin = body.AddComponent<SkinnedMeshRenderer>();
  skin.sharedMesh = AssetRef<Mesh>(&mesh, "rod");
  skin.BindBones(body.transform());
  ASSERT_EQ(skin.bones.size(), 2u);

  // Tip turned 90° about +Z: the vertex's half on Tip goes from (0, 0.5) above Tip to (-0.5, 0)
  // beside it, i.e. (-0.5, 1, 0); its half on Root stays at (0, 1.5, 0). The blend is the mean.
  bones[1]->SetLocalRotation(math::AngleAxis(90, {0, 0, 1}));
  // The whole body moved by (2, 0, 0) moves the result with it.
  body.transform().SetPosition({2, 0, 0});
  std::vector<Mat4> matrices;
  skin.ComputeSkinMatrices(matrices);
  ExpectNear(SkinnedMeshRenderer::SkinPosition(v, matrices), Vec3(2 - 0.25f, 1.25f, 0));
  // Normal (1, 0, 0): unchanged on Root, turned to (0, 1, 0) on Tip; the blend is normalised.
  ExpectNear(SkinnedMeshRenderer::SkinNormal(v, matrices), glm::normalize(Vec3(1, 1, 0)));

  // A bone destroyed under the renderer keeps its vertices with the renderer, not at the origin.
  Destroy(bones[1]->gameObject());
  tw.Step();
  skin.ComputeSkinMatrices(matrices);
  ExpectNear(SkinnedMeshRenderer::SkinPosition(v, matrices), Vec3(2, 1.5f, 0));
}

TEST(Skinning, OwnMaterialLeavesTheSharedOneAlone) {
  TestWorld tw;
  Material shared;
  shared.color = {1, 1, 1, 1};
  GameObject& a = tw.world.CreateGameObject("A");
  auto& skin = a.AddComponent<SkinnedMeshRenderer>();
  skin.sharedMaterial = AssetRef<Material>(&shared, "body");
  EXPECT_EQ(skin.drawnMaterial(), &shared);
  skin.material().color = {1, 0, 0, 1};
  EXPECT_EQ(shared.color, (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(skin.drawnMaterial()->color, (Rgba{1, 0, 0, 1}));
  // A copy made from the tinted one has its own instance too.
  auto& copy = *tw.world.Instantiate(a).GetComponent<SkinnedMeshRenderer>();
  copy.material().color = {0, 0, 1, 1};
  EXPECT_EQ(skin.drawnMaterial()->color, (Rgba{1, 0, 0, 1}));
}

// Every triangle is wound counter-clockwise seen from outside, in the left-handed world: its face
// normal (c - a) × (b - a) agrees with the vertex normals.
void ExpectWellFormed(const Mesh& m) {
  ASSERT_FALSE(m.indices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const MeshVertex& a = m.vertices[m.indices[t]];
    const MeshVertex& b = m.vertices[m.indices[t + 1]];
    const MeshVertex& c = m.vertices[m.indices[t + 2]];
    const Vec3 n = glm::cross(c.position - a.position, b.position - a.position);
    if (glm::length(n) < 1e-9f) continue;  // a needle tip
    EXPECT_GT(glm::dot(n, a.normal), 0) << m.name << " triangle " << t / 3;
  }
  for (const MeshVertex& v : m.vertices) {
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    const float sum = v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3];
    if (m.skinned()) {
      EXPECT_NEAR(sum, 1.0f, 1e-5f);
      for (std::size_t k = 0; k < 4; ++k) {
        if (v.weights[k] > 0) {
          EXPECT_LT(v.bones[k], m.bindPoses.size());
        }
      }
    } else {
      EXPECT_EQ(sum, 0.0f);
    }
  }
}

TEST(MeshRecipes, HumanoidBodiesShareOneSkeletonAndStayInPlaceAtTheBindPose) {
  const HumanoidShape shapes[] = {{}, {1.3f, 1.2f, 1.3f, 0.9f, 1.4f, Headgear::Helmet}, {0.8f, 0.9f, 0.8f, 1.2f, 0.8f, Headgear::Hood}};
  std::vector<Mesh> meshes;
  for (const HumanoidShape& s : shapes) meshes.push_back(BuildHumanoidMesh(s));
  for (const Mesh& m : meshes) {
    ExpectWellFormed(m);
    EXPECT_EQ(m.boneNames, meshes[0].boneNames);
    EXPECT_NEAR(m.boundsMin.y, 0.0f, 1e-4f);  // standing on the floor
    EXPECT_GT(m.boundsMax.y, 1.6f);
    EXPECT_LT(m.boundsMax.y, 2.2f);
  }
  EXPECT_NE(meshes[0].vertices.size(), meshes[1].vertices.size());  // headgear differs

  // Skinned with bones at the skeleton's bind pose, every vertex stays where it was built.
  TestWorld tw;
  GameObject& body = tw.world.CreateGameObject("Body");
  HumanoidSkeleton().Build(body.transform());
  auto& skin = body.AddComponent<SkinnedMeshRenderer>();
  skin.sharedMesh = AssetRef<Mesh>(&meshes[1], "Brute");
  skin.BindBones(body.transform());
  std::vector<Mat4> matrices;
  skin.ComputeSkinMatrices(matrices);
  for (const MeshVertex& v : meshes[1].vertices) ExpectNear(SkinnedMeshRenderer::SkinPosition(v, matrices), v.position);
  EXPECT_EQ(tw.log.Count(LogLevel::Error), 0);
}

TEST(MeshRecipes, SwordShapesAreStaticAndFollowTheirParameters) {
  for (SwordTip tip : {SwordTip::Point, SwordTip::Flat, SwordTip::Spear}) {
    SwordShape s;
    s.tip = tip;
    s.curve = 0.1f;
    const Mesh m = BuildSwordMesh(s, "sword");
    ExpectWellFormed(m);
    EXPECT_FALSE(m.skinned());
    EXPECT_NEAR(m.boundsMax.y, s.gripLength * 0.5f + 0.035f + s.bladeLength, 1e-4f);
  }
}

}  // namespace
}  // namespace game
