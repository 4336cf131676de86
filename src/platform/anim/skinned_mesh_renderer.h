#pragma once
// SkinnedMeshRenderer: draws a skinned mesh deformed by a list of bone transforms (ordinary child
// objects of the character). Skin matrix i = bones[i]'s world matrix × sharedMesh.bindPoses[i];
// while enabled and active it hands them to the renderer (SkinnedMeshSource), which skins on the
// GPU, up to four bones a vertex. SkinPosition is the same sum on the CPU, for bounds, picking and
// tests. A renderer whose bone list is empty when enabled finds its bones by name below its object.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/asset_ref.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/transform.h"

namespace game {

class SkinnedMeshRenderer final : public Behaviour {
 public:
  AssetRef<Mesh> sharedMesh;          // shared with every renderer showing it; never copied
  std::vector<Ref<Transform>> bones;  // parallel to sharedMesh's bindPoses
  Ref<Transform> rootBone;            // the skeleton's root; bounds are taken around it
  AssetRef<Material> sharedMaterial;  // the material asset, shared; none draws plain lit white

  // This renderer's own material, copied from sharedMaterial (or a default) on first use, so that
  // tinting it leaves other renderers alone. Valid for the renderer's life.
  Material& material();
  // What is drawn: the own material once made, else the shared one, else null.
  const Material* drawnMaterial() const;
  bool hasOwnMaterial() const { return _ownMaterial.has_value(); }

  // Points `bones` at the objects below `root` named as sharedMesh's bones (after a mesh swap
  // with another bone order). Bones not found are left none and logged.
  void BindBones(Transform& root);
  // Fills `out` with one skin matrix per bind pose (world space). A missing bone gives the
  // renderer's own world matrix, so its vertices stay with the renderer.
  void ComputeSkinMatrices(std::vector<Mat4>& out) const;
  // A vertex position and normal deformed by `skin` matrices (weights summing to 1; a vertex
  // with all weights 0 is taken as bound to bone 0).
  static Vec3 SkinPosition(const MeshVertex& v, std::span<const Mat4> skin);
  static Vec3 SkinNormal(const MeshVertex& v, std::span<const Mat4> skin);
  // True when the render of frame `frame` (Time::frameCount) looked at this renderer and no camera
  // had it near its view: its bones' pose may wait (Animator).
  bool awayFromViewIn(std::int64_t frame) const { return _consideredFrame == frame && _nearViewFrame != frame; }

  void Fields(FieldVisitor& v) override {
    v("sharedMesh", sharedMesh);
    v("bones", bones);
    v("rootBone", rootBone);
    v("sharedMaterial", sharedMaterial);
  }
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::optional<Material> _ownMaterial;
  // Slot in the world's SkinnedMeshSource while registered; a copy starts unregistered.
  struct Slot {
    int index = -1;
    Slot() = default;
    Slot(const Slot&) {}
    Slot& operator=(const Slot&) { return *this; }
  };
  Slot _slot;
  std::int64_t _consideredFrame = -1, _nearViewFrame = -1;  // kept by SkinnedMeshSource
  friend class SkinnedMeshSource;
};

}  // namespace game
