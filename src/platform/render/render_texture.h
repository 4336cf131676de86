#pragma once
// RenderTexture: an off-screen target with an 8-bit RGBA colour buffer and a 24-bit depth buffer.
// A camera renders into it (Camera::SetTargetTexture, then Camera::Render) and ReadPixels copies it
// into an RgbImage. Without a GPU (headless) it reads back black. It must not outlive its World.

#include <cstdint>

#include "platform/render/rgb_image.h"

namespace game {

class Renderer;
class World;

class RenderTexture {
 public:
  // A target of width x height pixels (each clamped to 1..8192) in the renderer of `world`.
  RenderTexture(World& world, int width, int height);
  ~RenderTexture();
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;

  int width() const { return _width; }
  int height() const { return _height; }
  // Copies the rectangle (x, y, w, h) in pixels, top-left origin, into `out` at pixel (0, 0);
  // `out` is resized to w x h. Parts of the rectangle outside the target read as black.
  void ReadPixels(RgbImage& out, int x, int y, int w, int h) const;
  // Copies the whole target.
  void ReadPixels(RgbImage& out) const { ReadPixels(out, 0, 0, _width, _height); }

  // The GPU target's handle, made on first use; 0 without a GPU.
  std::uint32_t backendTarget() const;

 private:
  Renderer& _renderer;
  int _width, _height;
  mutable std::uint32_t _backendId = 0;
};

}  // namespace game
