/*
 * Holds a line's points and registers the line with the World's Renderer while it is enabled. The
 * renderer reads the public fields afresh for each pass, so an edit needs no notice to it.
 */
#include "platform/render/line_renderer.h"

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

void LineRenderer::Fields(FieldVisitor& v) {
  v("positions", positions);
  v("startWidth", startWidth);
  v("endWidth", endWidth);
  v("startColor", startColor);
  v("endColor", endColor);
  v("useWorldSpace", useWorldSpace);
  v("sharedMaterial", sharedMaterial);
}

void LineRenderer::OnEnable() {
  if (World* w = world()) {
    w->GetService<Renderer>().Register(*this);
    _registered = true;
  }
}

void LineRenderer::OnDisable() {
  if (_registered)
    if (World* w = world()) w->GetService<Renderer>().Unregister(*this);
  _registered = false;
}

void LineRenderer::SetPosition(int index, Vec3 position) {
  if (index < 0 || index >= positionCount()) {
    // For an empty list the message reads "outside 0..-1".
    Log::Error(fmt::format("LineRenderer.SetPosition: index {} outside 0..{}", index, positionCount() - 1), this);
    return;
  }
  positions[static_cast<std::size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
  // A bad index gives the origin without a log entry, unlike SetPosition.
  if (index < 0 || index >= positionCount()) return Vec3(0);
  return positions[static_cast<std::size_t>(index)];
}

}  // namespace game
