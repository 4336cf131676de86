/*
 * Puts the light on the World's Renderer while it is enabled and records that it did, so OnDisable
 * takes it off only after a registration that really happened.
 */
#include "platform/render/light.h"

#include "platform/render/renderer.h"
#include "platform/scene/world.h"

namespace game {

void Light::Fields(FieldVisitor& v) {
  v("color", color);
  v("intensity", intensity);
  v("shadows", shadows);
  v("shadowStrength", shadowStrength);
  v("ambientColor", ambientColor);
}

void Light::OnEnable() {
  if (World* w = world()) {
    w->GetService<Renderer>().Register(*this);
    _registered = true;
  }
}

void Light::OnDisable() {
  if (_registered)
    if (World* w = world()) w->GetService<Renderer>().Unregister(*this);
  _registered = false;
}

}  // namespace game
