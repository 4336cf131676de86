// The GPU copy of a mesh belongs to that mesh: a new mesh made where a freed one lived (same
// address, same version, same counts) or a mesh given new contents by assignment is uploaded
// afresh, not drawn from the buffers of the one before.

#include <gtest/gtest.h>

#include <optional>

#include "platform/render/camera.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/offscreen_gl.h"  // tests/
#include "platform/render/render_texture.h"
#include "platform/scene/game_object.h"

namespace game {
namespace {

// A quad over the left (x from -1 to 0) or the right half (0 to 1) of the camera's view.
Mesh HalfQuad(float fromX) {
  Mesh m;
  for (Vec3 p : {Vec3(fromX, -1, 0), Vec3(fromX + 1, -1, 0), Vec3(fromX + 1, 1, 0), Vec3(fromX, 1, 0)})
    m.vertices.push_back({p, {0, 0, -1}});
  m.indices = {0, 1, 2, 0, 2, 3};
  m.Changed();
  return m;
}

class MeshCache : public test::OffscreenGl {
 protected:
  void SetUp() override {
    Open(64, 64);
    red.kind = MaterialKind::Unlit;
    red.color = {1, 0, 0, 1};
    GameObject& cam = scene().CreateGameObject("Camera");
    cam.transform().SetPosition({0, 0, -1});
    camera = &cam.AddComponent<Camera>();
    camera->fieldOfView = 90;  // the view spans x and y -1..1 at the quad's distance
    camera->backgroundColor = {0, 0, 1, 1};
    GameObject& q = scene().CreateGameObject("Quad");
    filter = &q.AddComponent<MeshFilter>();
    q.AddComponent<MeshRenderer>().sharedMaterial = AssetRef<Material>(&red, "red");
  }
  // Draws `mesh` and tells which halves came out red.
  std::pair<bool, bool> RedHalves(Mesh& mesh) {
    filter->sharedMesh = AssetRef<Mesh>(&mesh, "quad");
    RenderTexture target(scene(), 32, 32);
    camera->SetTargetTexture(&target);
    camera->Render();
    camera->SetTargetTexture(nullptr);
    RgbImage image;
    target.ReadPixels(image);
    return {image.At(8, 16)[0] == 255, image.At(24, 16)[0] == 255};
  }

  Material red;
  Camera* camera = nullptr;
  MeshFilter* filter = nullptr;
};

TEST_F(MeshCache, ANewMeshAtAFreedMeshsAddressIsUploadedAfresh) {
  std::optional<Mesh> slot;
  slot.emplace(HalfQuad(-1));
  ASSERT_EQ(RedHalves(*slot), std::make_pair(true, false));
  slot.reset();
  slot.emplace(HalfQuad(0));  // the same storage, version and counts: only the contents differ
  EXPECT_EQ(RedHalves(*slot), std::make_pair(false, true)) << "drawn from the freed mesh's buffers";
}

TEST_F(MeshCache, AMeshGivenNewContentsByAssignmentIsUploadedAfresh) {
  Mesh mesh = HalfQuad(-1);
  ASSERT_EQ(RedHalves(mesh), std::make_pair(true, false));
  mesh = HalfQuad(0);  // as a recipe rebuilds a named mesh in place
  EXPECT_EQ(RedHalves(mesh), std::make_pair(false, true));
}

}  // namespace
}  // namespace game
