/*
 * Ties a mesh's bones to scene objects by name and blends vertices by their matrices. BindBones
 * fills `bones` in the order of the mesh's bone names, and ComputeSkinMatrices pairs that list
 * with the bind poses by index; SkinPosition and SkinNormal take such matrices as `skin`. Enabling
 * binds an empty list first, then registers with the world's SkinnedMeshSource; disabling
 * unregisters.
 */
#include "platform/anim/skinned_mesh_renderer.h"

#include "platform/anim/skinned_mesh_source.h"

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {
namespace {

// Searches depth first, `t` itself included; of several objects with the same name, the first in
// child order wins.
Transform* FindNamed(Transform& t, std::string_view name) {
  if (t.gameObject().name() == name) return &t;
  for (int i = 0; i < t.childCount(); ++i)
    if (Transform* found = FindNamed(t.GetChild(i), name)) return found;
  return nullptr;
}

}  // namespace

void SkinnedMeshRenderer::OnEnable() {
  if (bones.empty() && sharedMesh && sharedMesh->skinned()) BindBones(transform());
  if (World* w = world()) w->GetService<SkinnedMeshSource>().Add(*this);
}

void SkinnedMeshRenderer::OnDisable() {
  if (World* w = world())
    if (auto* source = w->FindService<SkinnedMeshSource>()) source->Remove(*this);
}

Material& SkinnedMeshRenderer::material() {
  if (!_ownMaterial) {
    // Copied once: a sharedMaterial assigned later no longer changes what this renderer draws.
    _ownMaterial = sharedMaterial ? *sharedMaterial : Material{};
    _ownMaterial->name += " (instance)";
  }
  return *_ownMaterial;
}

const Material* SkinnedMeshRenderer::drawnMaterial() const {
  if (_ownMaterial) return &*_ownMaterial;
  return sharedMaterial.get();
}

void SkinnedMeshRenderer::BindBones(Transform& root) {
  bones.clear();
  if (!sharedMesh) return;
  for (const std::string& name : sharedMesh->boneNames) {
    Transform* bone = FindNamed(root, name);
    if (!bone)
      Log::Error(fmt::format("SkinnedMeshRenderer on '{}': no bone \"{}\" for mesh \"{}\"", gameObject().Path(), name,
                             sharedMesh->name),
                 this);
    // Added even when null, so that the bones after it keep the index of their bind pose.
    bones.emplace_back(bone);
  }
}

void SkinnedMeshRenderer::ComputeSkinMatrices(std::vector<Mat4>& out) const {
  out.clear();
  if (!sharedMesh) return;
  const Mesh& mesh = *sharedMesh;
  out.reserve(mesh.bindPoses.size());
  for (std::size_t i = 0; i < mesh.bindPoses.size(); ++i) {
    const Transform* bone = i < bones.size() ? bones[i].get() : nullptr;
    // A lost bone (destroyed, or never bound) keeps its vertices at their bind place relative to
    // the renderer instead of collapsing them to the origin.
    const Mat4& world = bone ? bone->localToWorldMatrix() : transform().localToWorldMatrix();
    out.push_back(bone ? world * mesh.bindPoses[i] : world);
  }
}

Vec3 SkinnedMeshRenderer::SkinPosition(const MeshVertex& v, std::span<const Mat4> skin) {
  if (skin.empty()) return v.position;
  Vec4 sum(0);
  float total = 0;
  for (int k = 0; k < 4; ++k) {
    const float w = v.weights[static_cast<std::size_t>(k)];
    if (w <= 0) continue;
    const std::size_t b = v.bones[static_cast<std::size_t>(k)];
    // A bone index beyond `skin` uses matrix 0 instead of reading out of range.
    sum += w * (skin[b < skin.size() ? b : 0] * Vec4(v.position, 1));
    total += w;
  }
  if (total <= 0) return Vec3(skin[0] * Vec4(v.position, 1));
  // Dividing by the weights used allows sums other than 1: weights 0.5 and 0.3 total 0.8, so the
  // blend is scaled by 1.25.
  return Vec3(sum) / total;
}

Vec3 SkinnedMeshRenderer::SkinNormal(const MeshVertex& v, std::span<const Mat4> skin) {
  if (skin.empty()) return v.normal;
  Vec3 sum(0);
  float total = 0;
  for (int k = 0; k < 4; ++k) {
    const float w = v.weights[static_cast<std::size_t>(k)];
    if (w <= 0) continue;
    const std::size_t b = v.bones[static_cast<std::size_t>(k)];
    // The 3×3 part leaves out translation, which must not affect a direction.
    sum += w * glm::mat3(skin[b < skin.size() ? b : 0]) * v.normal;
    total += w;
  }
  if (total <= 0) sum = glm::mat3(skin[0]) * v.normal;
  // Only the direction matters, so the sum needs no division by `total`.
  return math::Normalized(sum);
}

}  // namespace game
