// Skinned meshes and particles reach the renderer's pass: what a camera would draw, built headless.

#include <gtest/gtest.h>

#include "platform/anim/humanoid_recipe.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/anim/skinned_mesh_source.h"
#include "platform/particles/particle_draw_source.h"
#include "platform/particles/particle_system.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "support/test_world.h"

namespace game {
namespace {

using test::TestWorld;

class AnimDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject& cam = tw.world.CreateGameObject("Camera");
    cam.transform().SetPosition({0, 1, -6});
    camera = &cam.AddComponent<Camera>();
    body = BuildHumanoidMesh({}, "hero");
  }
  const ScenePass& Pass() { return tw.world.GetService<Renderer>().BuildPass(*camera); }

  TestWorld tw;
  Camera* camera = nullptr;
  Mesh body;
};

TEST_F(AnimDrawing, SkinnedMeshIsDrawnWithItsBoneMatricesWhileEnabled) {
  GameObject& hero = tw.world.CreateGameObject("Hero");
  hero.transform().SetPosition({1, 0, 0});
  HumanoidSkeleton().Build(hero.transform());
  auto& skin = hero.AddComponent<SkinnedMeshRenderer>();
  skin.SetEnabled(false);
  skin.sharedMesh = AssetRef<Mesh>(&body, "hero");
  skin.SetEnabled(true);  // finds its bones by name, as content-made renderers do
  ASSERT_EQ(skin.bones.size(), body.bindPoses.size());
  hero.transform().Find("Hips")->Find("Spine")->SetLocalRotation(math::Euler(30, 0, 0));

  const ScenePass& pass = Pass();
  ASSERT_EQ(pass.opaque.size(), 1u);
  const DrawCommand& c = pass.opaque[0];
  EXPECT_EQ(c.mesh, &body);
  ASSERT_EQ(c.boneCount, body.bindPoses.size());
  std::vector<Mat4> expected;
  skin.ComputeSkinMatrices(expected);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(pass.bones[c.boneFirst + i], expected[i]) << i;
  // The bind pose is undone: the hips bone's matrix only carries the object's move.
  EXPECT_EQ(Vec3(pass.bones[c.boneFirst][3]), Vec3(1, 0, 0));

  // A tinted renderer draws its own material.
  skin.material().color = {1, 0, 0, 1};
  EXPECT_EQ(Pass().opaque[0].material, skin.drawnMaterial());

  // Disabled, on an inactive object, on a layer the camera leaves out, or destroyed: not drawn.
  skin.SetEnabled(false);
  EXPECT_TRUE(Pass().opaque.empty());
  skin.SetEnabled(true);
  hero.SetActive(false);
  EXPECT_TRUE(Pass().opaque.empty());
  hero.SetActive(true);
  camera->cullingMask = LayerSet(~LayerSet::Layer(hero.layer()).bits());
  EXPECT_TRUE(Pass().opaque.empty());
  camera->cullingMask = LayerSet::All();
  EXPECT_EQ(Pass().opaque.size(), 1u);
  // A copy draws too, with its own bones.
  GameObject& copy = tw.world.Instantiate(hero);
  EXPECT_EQ(copy.GetComponent<SkinnedMeshRenderer>()->bones[0].get(), copy.transform().Find("Hips"));
  EXPECT_EQ(Pass().opaque.size(), 2u);
  Destroy(hero);
  tw.Step();
  EXPECT_EQ(Pass().opaque.size(), 1u);
  EXPECT_EQ(tw.world.GetService<SkinnedMeshSource>().rendererCount(), 1u);
}

TEST_F(AnimDrawing, ParticlesAreCameraFacingQuadsOfTheirBlend) {
  GameObject& fx = tw.world.CreateGameObject("Fx");
  auto& ps = fx.AddComponent<ParticleSystem>();
  ps.playOnEnable = false;
  ps.simulationSpace = SimulationSpace::World;
  ps.blend = ParticleBlend::Additive;
  ps.startSize = FloatRange::Of(0.5f);
  ps.startSpeed = FloatRange::Of(0);
  ps.shapeRadius = 0;
  EXPECT_TRUE(Pass().transparent.empty());
  ps.Emit(3);

  const ScenePass& pass = Pass();
  ASSERT_EQ(pass.transparent.size(), 1u);
  const DrawCommand& c = pass.transparent[0];
  EXPECT_EQ(c.mesh, nullptr);
  EXPECT_EQ(c.dynamicCount, 18u);  // two triangles a particle
  EXPECT_EQ(c.material, &tw.world.GetService<ParticleDrawSource>().additiveMaterial());
  EXPECT_FALSE(c.castShadows);
  // The quad faces the camera (which looks along +Z) and is 0.5 wide, around the particle.
  const DynamicVertex& a = pass.dynamicVertices[pass.dynamicIndices[c.dynamicFirst]];
  const DynamicVertex& b = pass.dynamicVertices[pass.dynamicIndices[c.dynamicFirst + 1]];
  EXPECT_FLOAT_EQ(a.position.z, 0);
  EXPECT_FLOAT_EQ(b.position.z, 0);
  EXPECT_FLOAT_EQ(b.position.x - a.position.x, 0.5f);

  ps.blend = ParticleBlend::Alpha;
  EXPECT_EQ(Pass().transparent[0].material, &tw.world.GetService<ParticleDrawSource>().alphaMaterial());
  ps.Clear();
  EXPECT_TRUE(Pass().transparent.empty());
}

}  // namespace
}  // namespace game
