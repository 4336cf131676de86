#pragma once
// Sprite: the CPU data of an image for the UI — a region of an atlas texture, or a solid colour
// when it names no texture. Sprites are assets ("sprite:Name"), loaded from assets/sprites/.

#include <string>

#include "platform/core/fields.h"
#include "platform/core/math.h"

namespace game {

struct Sprite {
  std::string name;                 // asset name
  std::string texture;              // image file under assets/textures/; empty for a solid colour
  Rgba color{1, 1, 1, 1};           // the solid colour, or a tint of the texture
  Vec4 uvRect{0, 0, 1, 1};          // x, y, width, height of the region in the atlas, 0..1
  Vec2 size{100, 100};              // natural size in pixels
  Vec4 border{0, 0, 0, 0};          // nine-slice borders in pixels: left, bottom, right, top

  bool solid() const { return texture.empty(); }

  // The authored fields (the name comes from the asset, not the file body).
  void Fields(FieldVisitor& v) {
    v("texture", texture);
    v("color", color);
    v("uvRect", uvRect);
    v("size", size);
    v("border", border);
  }
};

}  // namespace game
