#pragma once
// Sprite: the CPU data of an image for the UI — a region of an atlas texture, or a solid colour
// when it names no texture. Sprites are assets ("sprite:Name"), loaded from assets/sprites/.

#include <string>

#include "platform/core/fields.h"
#include "platform/core/math.h"

namespace game {

// A region of an atlas in UV units (0..1, origin at the bottom left).
struct SpriteRect {
  float x = 0, y = 0, width = 1, height = 1;
  void Fields(FieldVisitor& v) {
    v("x", x);
    v("y", y);
    v("width", width);
    v("height", height);
  }
};

// Nine-slice borders in pixels of the sprite's natural size; all 0 for a plain stretched image.
struct SpriteBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  void Fields(FieldVisitor& v) {
    v("left", left);
    v("bottom", bottom);
    v("right", right);
    v("top", top);
  }
};

struct Sprite {
  std::string name;        // asset name ("sprite:<name>")
  std::string texture;     // image file under assets/textures/; empty for a solid colour
  Rgba color{1, 1, 1, 1};  // the solid colour, or a tint of the texture
  SpriteRect uv;           // the region of the texture; the whole texture by default
  Vec2 size{100, 100};     // natural size in pixels
  SpriteBorder border;

  bool solid() const { return texture.empty(); }

  // The authored fields (the name comes from the asset, not from the file body).
  void Fields(FieldVisitor& v) {
    v("texture", texture);
    v("color", color);
    v("uv", uv);
    v("size", size);
    v("border", border);
  }
};

}  // namespace game
