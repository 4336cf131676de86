/*
 * Draws live particles as camera-facing quads, one batch per system. Construction hands the
 * renderer a generated disc texture, under the name both materials refer to, and then registers
 * for drawing; destruction unregisters. When draws are collected, the simulation's list is walked
 * and each visible system's quads go through one shared buffer.
 */
#include "platform/particles/particle_draw_source.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/particles/particle_simulation.h"
#include "platform/particles/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"

namespace game {
namespace {

// A white disc whose alpha falls off smoothly from the centre to the rim.
std::vector<std::uint8_t> SoftDisc(int size) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
  const float half = 0.5f * static_cast<float>(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Sampling at texel centres keeps the disc symmetric: at size 32, x = 0 gives dx = -0.96875
      // and x = 31 gives +0.96875.
      const float dx = (static_cast<float>(x) + 0.5f - half) / half, dy = (static_cast<float>(y) + 0.5f - half) / half;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float t = math::Clamp01(1 - d);
      const float a = t * t * (3 - 2 * t);  // smoothstep
      std::uint8_t* p = &rgba[static_cast<std::size_t>((y * size + x) * 4)];
      p[0] = p[1] = p[2] = 255;
      // The factor 1.6 saturates the middle: alpha is full once a reaches 0.625, which is within
      // about 42% of the radius.
      p[3] = static_cast<std::uint8_t>(std::lround(255 * std::min(1.0f, a * 1.6f)));
    }
  return rgba;
}

Material ParticleMaterial(const char* name, BlendMode blend) {
  Material m;
  m.name = name;
  m.kind = MaterialKind::Unlit;
  m.blend = blend;
  m.texture = ParticleDrawSource::kTextureName;
  m.castShadows = false;
  return m;
}

}  // namespace

ParticleDrawSource::ParticleDrawSource(World& world)
    : _renderer(&world.GetService<Renderer>()),
      _simulation(&world.GetService<ParticleSimulation>()),
      _alpha(ParticleMaterial("Particles-Alpha", BlendMode::Alpha)),
      _additive(ParticleMaterial("Particles-Additive", BlendMode::Additive)) {
  const auto disc = SoftDisc(kTextureSize);
  _renderer->AddTexture(kTextureName, kTextureSize, kTextureSize, disc.data());
  _renderer->AddDrawSource(*this);
}

ParticleDrawSource::~ParticleDrawSource() { _renderer->RemoveDrawSource(*this); }

void ParticleDrawSource::CollectDraws(DrawContext& context) {
  for (const ParticleSystem* s : _simulation->systems()) {
    // Null entries are the holes ParticleSimulation::Remove leaves until the next compaction.
    if (!s || s->particleCount() == 0 || !context.Sees(s->gameObject().layer())) continue;
    _quads.clear();
    s->AppendBillboards(_quads);
    context.DrawBillboards(_quads, s->blend == ParticleBlend::Additive ? _additive : _alpha);
  }
}

}  // namespace game
