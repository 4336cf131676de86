/*
 * Lists the object with the World's Renderer while it is enabled and makes a private material on
 * demand.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/render/mesh_filter.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Behaviour(other), sharedMaterial(other.sharedMaterial), castShadows(other.castShadows) {
  // The registration flag, the slot and the cached filter keep their defaults in a copy:
  // Renderer::Register ignores an object whose slot is already set.
  if (other._instance) _instance = std::make_unique<Material>(*other._instance);
}

void MeshRenderer::Fields(FieldVisitor& v) {
  v("sharedMaterial", sharedMaterial);
  v("castShadows", castShadows);
}

void MeshRenderer::OnEnable() {
  if (World* w = world()) {
    w->GetService<Renderer>().Register(*this);
    _registered = true;
  }
}

void MeshRenderer::OnDisable() {
  if (_registered)
    if (World* w = world()) w->GetService<Renderer>().Unregister(*this);
  _registered = false;
}

const MeshFilter* MeshRenderer::filter() const {
  if (!_filter) _filter = Ref<MeshFilter>(gameObject().GetComponent<MeshFilter>());
  return _filter.get();
}

Material& MeshRenderer::material() {
  if (!_instance) {
    // Without a shared material the instance starts from Material's own defaults.
    _instance = sharedMaterial ? std::make_unique<Material>(*sharedMaterial) : std::make_unique<Material>();
    _instance->name += " (Instance)";
  }
  return *_instance;
}

}  // namespace game
