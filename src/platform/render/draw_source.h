#pragma once
// DrawSource: how drawables that the renderer does not know by type (skinned meshes, particles)
// reach the screen. A source registers with Renderer::AddDrawSource and is asked, once for every
// camera render, to submit what it draws into the DrawContext; nothing is kept between renders.

#include <span>

#include "platform/core/math.h"
#include "platform/render/bounds.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace game {

// A camera-facing quad (a particle): centre in world space, size in world units.
struct Billboard {
  Vec3 center{0, 0, 0};
  Vec2 size{1, 1};
  float rotationDegrees = 0;  // about the view axis
  Rgba color{1, 1, 1, 1};
  Vec2 uvMin{0, 0}, uvMax{1, 1};
};

// What a source sees of the camera being rendered.
struct CameraView {
  Mat4 view{1.0f};
  Mat4 projection{1.0f};
  Vec3 position{0, 0, 0};
  Vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};  // the camera's axes in world space
  std::uint32_t cullingMask = 0xFFFFFFFFu;
};

class DrawContext {
 public:
  virtual ~DrawContext() = default;
  virtual const CameraView& camera() const = 0;
  // True when the camera draws objects on `layer`.
  bool Sees(int layer) const { return (camera().cullingMask >> (layer & 31)) & 1u; }
  // False when nothing inside `worldBounds` can show in the view or shadow it: a source may skip the
  // work of drawing it (the draw calls below test their own bounds again).
  virtual bool MayShow(const Bounds& worldBounds) const = 0;
  // A static mesh placed by `model`.
  virtual void DrawMesh(const Mesh& mesh, const Material& material, const Mat4& model) = 0;
  // A skinned mesh: `bones[i]` is bone i's world matrix times its bind pose (mesh.bindPoses[i]),
  // so a vertex lands at sum(weight * bones[index] * position). At most kMaxBones bones; the
  // matrices are copied before this returns.
  virtual void DrawSkinnedMesh(const Mesh& mesh, const Material& material, std::span<const Mat4> bones) = 0;
  // Camera-facing quads sharing one material (unlit; its blend mode applies), copied at once.
  virtual void DrawBillboards(std::span<const Billboard> quads, const Material& material) = 0;

  static constexpr int kMaxBones = 64;
};

class DrawSource {
 public:
  virtual ~DrawSource() = default;
  virtual void CollectDraws(DrawContext& context) = 0;
};

}  // namespace game
