#pragma once
// SkinnedMeshSource: the world service that hands every enabled SkinnedMeshRenderer to the renderer
// (a DrawSource), with its skin matrices, once for every camera render. Renderers join it when
// enabled and leave when disabled; it registers with the world's Renderer when first made. It also
// notes which renderers were near a view, so that the animators of the others may leave their
// pose for later (Animator), and poses those before drawing them.

#include <vector>

#include "platform/render/draw_source.h"
#include "platform/scene/world.h"

namespace game {

class Renderer;
class SkinnedMeshRenderer;

class SkinnedMeshSource final : public WorldService, public DrawSource {
 public:
  explicit SkinnedMeshSource(World& world);
  ~SkinnedMeshSource() override;

  void Add(SkinnedMeshRenderer& renderer);
  void Remove(SkinnedMeshRenderer& renderer);
  // Renderers registered now.
  std::size_t rendererCount() const { return _renderers.size(); }

  void CollectDraws(DrawContext& context) override;

 private:
  World& _world;
  Renderer* _renderer;  // made before this service, so it outlives it
  std::vector<SkinnedMeshRenderer*> _renderers;
  std::vector<Mat4> _skin;    // reused for each renderer's matrices
  Material _defaultMaterial;  // lit white, for renderers without a material
};

}  // namespace game
