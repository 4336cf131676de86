/*
 * Wraps a back-end target that is made on first use and destroyed with the object.
 */
#include "platform/render/render_texture.h"

#include <algorithm>

#include "platform/render/renderer.h"
#include "platform/scene/world.h"

namespace game {

RenderTexture::RenderTexture(World& world, int width, int height)
    : _renderer(world.GetService<Renderer>()),
      _width(std::clamp(width, 1, 8192)),
      _height(std::clamp(height, 1, 8192)) {}

RenderTexture::~RenderTexture() {
  if (_backendId)
    if (RenderBackend* b = _renderer.backend()) b->DestroyTarget(_backendId);
}

std::uint32_t RenderTexture::backendTarget() const {
  // A failed creation leaves 0, so the next call tries again.
  if (!_backendId)
    if (RenderBackend* b = _renderer.backend()) _backendId = b->CreateTarget(_width, _height);
  return _backendId;
}

void RenderTexture::ReadPixels(RgbImage& out, int x, int y, int w, int h) const {
  out.Resize(w, h);
  RenderBackend* b = _renderer.backend();
  // backendTarget() also makes the target here, so _backendId is set for the read below.
  if (!b || !backendTarget() || w <= 0 || h <= 0) return;
  b->ReadPixels(_backendId, _width, _height, x, y, w, h, out);
}

}  // namespace game
