#pragma once
// ParticleDrawSource: the world service that draws the live particles of every simulated particle
// system as camera-facing quads (a DrawSource of the Renderer), one batch per system, unlit, with a
// soft round sprite; alpha-blended or additive as the system says. Made by the first enabled
// particle system; it registers with the world's Renderer and draws ParticleSimulation's systems.

#include <vector>

#include "platform/render/draw_source.h"
#include "platform/scene/world.h"

namespace game {

class ParticleSimulation;
class Renderer;

class ParticleDrawSource final : public WorldService, public DrawSource {
 public:
  // Name of the soft round texture the particle materials use.
  static constexpr const char* kTextureName = "particle-soft";
  // Texels per side of that texture.
  static constexpr int kTextureSize = 32;

  explicit ParticleDrawSource(World& world);
  ~ParticleDrawSource() override;

  void CollectDraws(DrawContext& context) override;
  // The materials of alpha-blended and additive particles.
  const Material& alphaMaterial() const { return _alpha; }
  const Material& additiveMaterial() const { return _additive; }

 private:
  Renderer* _renderer;              // made before this service, so it outlives it
  ParticleSimulation* _simulation;  // likewise
  std::vector<Billboard> _quads;    // reused for each system
  Material _alpha, _additive;
};

}  // namespace game
