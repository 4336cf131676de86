#include "platform/anim/skinned_mesh_source.h"

#include <algorithm>

#include "platform/anim/animator.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"

namespace game {
namespace {

// A box that holds the mesh however its skeleton moves: around the root bone, as far as the bind
// pose reaches from its centre (limbs stay within their own length of the root).
Bounds ReachOf(const SkinnedMeshRenderer& r, const Mesh& mesh) {
  const Transform& root = r.rootBone ? *r.rootBone : r.transform();
  const Mat4& world = root.localToWorldMatrix();
  const float scale = std::max({glm::length(Vec3(world[0])), glm::length(Vec3(world[1])), glm::length(Vec3(world[2]))});
  const float reach = glm::length(mesh.boundsMax - mesh.boundsMin) * scale;
  const Vec3 centre(world[3]);
  return Bounds{centre - reach, centre + reach};
}

// How far beyond its reach a character still counts as near a view, in world units: its pose is
// kept up for a few frames of the camera's motion before it can come into view, and a bone's mesh
// (a sword in a hand) is not drawn from an old pose at the edge of the picture.
constexpr float kNearViewMargin = 3;

}  // namespace

SkinnedMeshSource::SkinnedMeshSource(World& world) : _world(world), _renderer(&world.GetService<Renderer>()) {
  _defaultMaterial.name = "Default-Skinned";
  _renderer->AddDrawSource(*this);
}

SkinnedMeshSource::~SkinnedMeshSource() {
  _renderer->RemoveDrawSource(*this);
  for (SkinnedMeshRenderer* r : _renderers) r->_slot.index = -1;
}

void SkinnedMeshSource::Add(SkinnedMeshRenderer& r) {
  if (r._slot.index >= 0) return;
  r._slot.index = static_cast<int>(_renderers.size());
  _renderers.push_back(&r);
}

void SkinnedMeshSource::Remove(SkinnedMeshRenderer& r) {
  if (r._slot.index < 0) return;
  // Drawing never runs while the list changes, so the last one takes the hole.
  const auto at = static_cast<std::size_t>(r._slot.index);
  _renderers[at] = _renderers.back();
  _renderers[at]->_slot.index = static_cast<int>(at);
  _renderers.pop_back();
  r._slot.index = -1;
}

void SkinnedMeshSource::CollectDraws(DrawContext& context) {
  const std::int64_t frame = _world.time.frameCount;
  for (SkinnedMeshRenderer* r : _renderers) {
    r->_consideredFrame = frame;
    const Mesh* mesh = r->sharedMesh.get();
    if (!mesh || mesh->indices.empty() || !context.Sees(r->gameObject().layer())) continue;
    // Far from the view, skip the skin matrices too. The reach is taken around the root bone as it
    // was last posed: a character left unposed is beyond the margin, which covers its motion.
    const Bounds reach = ReachOf(*r, *mesh);
    if (context.MayShow(Bounds{reach.min - kNearViewMargin, reach.max + kNearViewMargin})) r->_nearViewFrame = frame;
    if (!context.MayShow(reach)) continue;
    if (Animator* animator = r->gameObject().GetComponentInParent<Animator>()) animator->ApplyDeferredPose();
    const Material* material = r->drawnMaterial();
    if (!material) material = &_defaultMaterial;
    if (!mesh->skinned()) {
      context.DrawMesh(*mesh, *material, r->transform().localToWorldMatrix());
      continue;
    }
    r->ComputeSkinMatrices(_skin);
    context.DrawSkinnedMesh(*mesh, *material, _skin);
  }
}

}  // namespace game
