/*
 * Gathers raw pointers to loaded meshes and materials, plus texture names and a few flags from the
 * current settings, into one set and hands it to the renderer in a single call. Only what the
 * registry has loaded by then is covered, so this belongs after content loading.
 */
#include "platform/app/render_warm_up.h"

#include "platform/assets/assets.h"
#include "platform/particles/particle_draw_source.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "platform/scene/world.h"

namespace game {

void WarmUpRenderer(World& world, bool shadowsMayChange, bool scaleMayChange) {
  Renderer& renderer = world.GetService<Renderer>();
  if (!renderer.backend()) return;
  const Assets& assets = Assets::Get();
  RenderWarmUp set;
  for (const AssetRef<Mesh>& mesh : assets.FindAll<Mesh>()) set.meshes.push_back(mesh.get());
  for (const AssetRef<Material>& material : assets.FindAll<Material>()) set.materials.push_back(material.get());
  const ParticleDrawSource& particles = world.GetService<ParticleDrawSource>();
  set.materials.push_back(&particles.alphaMaterial());
  set.materials.push_back(&particles.additiveMaterial());
  for (const AssetRef<Sprite>& sprite : assets.FindAll<Sprite>())
    if (sprite && !sprite->texture.empty()) set.textures.emplace_back("sprite", sprite->texture);
  const ShadowQuality quality = renderer.settings.shadowQuality;
  // With quality at Map and shadowsMayChange false, only the shadow-mapped variant is asked for;
  // any other quality asks only for the variant without.
  set.shadowMap = quality == ShadowQuality::Map;
  set.withoutShadowMap = quality != ShadowQuality::Map || shadowsMayChange;
  set.scaledScene = renderer.settings.renderScale < 1 || scaleMayChange;
  renderer.WarmUp(set);
}

}  // namespace game
