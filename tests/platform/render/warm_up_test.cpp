// The warm-up at load: one draw of every mesh and material of the content, with and without the
// shadow map, before the first frame. After it, frames make no GPU resource of their own (no
// program, buffer, texture or shadow map), also when a new object (a level's) shows meshes and
// materials the scene had not drawn yet (near and far, where a mesh's coarser stand-ins show), and
// when the shadow quality changes.

#include <gtest/gtest.h>

#include "platform/particles/particle_draw_source.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/offscreen_gl.h"  // tests/
#include "platform/scene/game_object.h"

namespace game {
namespace {

class WarmUp : public test::OffscreenGl {
 protected:
  // Loads the test scene in a fresh world, warms the renderer up (or not), then plays frames the
  // way a game goes on: shadow qualities in turn, and a new object showing every mesh of the
  // content. Returns the resources those frames made.
  std::uint64_t ResourcesMadeByFrames(bool warmUp) {
    NewWorld(90, 160);
    LoadTestScene("render_test");
    if (warmUp) {
      RenderWarmUp set;
      for (const AssetRef<Mesh>& m : assets.FindAll<Mesh>()) set.meshes.push_back(m.get());
      for (const AssetRef<Material>& m : assets.FindAll<Material>()) set.materials.push_back(m.get());
      const ParticleDrawSource& particles = scene().GetService<ParticleDrawSource>();
      set.materials.push_back(&particles.alphaMaterial());
      set.materials.push_back(&particles.additiveMaterial());
      renderer().WarmUp(set);
    }
    const std::uint64_t before = renderer().backend()->resourcesMade();
    for (ShadowQuality quality : {ShadowQuality::Map, ShadowQuality::Blob, ShadowQuality::Off}) {
      renderer().settings.shadowQuality = quality;
      world->Step(2);
    }
    // A level comes: every mesh of the content on the floor, each with a material of its own, at
    // sizes from large to a few pixels (a mesh with coarser stand-ins shows each of them).
    renderer().settings.shadowQuality = ShadowQuality::Map;
    const auto materials = assets.FindAll<Material>();
    int i = 0;
    for (const AssetRef<Mesh>& m : assets.FindAll<Mesh>()) {
      if (m->skinned()) continue;  // drawn by skinned renderers, which this scene has none of
      for (float scale : {1.0f, 0.5f, 0.2f, 0.05f}) {
        GameObject& o = scene().CreateGameObject("Level piece");
        o.transform().SetPosition({static_cast<float>(i % 5) - 2, 0, static_cast<float>(i / 5)});
        o.transform().SetLocalScale(Vec3(scale));
        o.AddComponent<MeshFilter>().sharedMesh = m;
        o.AddComponent<MeshRenderer>().sharedMaterial = materials[static_cast<std::size_t>(i) % materials.size()];
      }
      ++i;
    }
    world->Step(2);
    return renderer().backend()->resourcesMade() - before;
  }
};

TEST_F(WarmUp, FramesAfterItMakeNoGpuResource) {
  Open(90, 160);
  EXPECT_GT(ResourcesMadeByFrames(false), 0u) << "without the warm-up the frames make their programs and buffers";
  EXPECT_EQ(ResourcesMadeByFrames(true), 0u);
}

}  // namespace
}  // namespace game
