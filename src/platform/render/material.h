#pragma once
// Material: how a surface is drawn. Renderers hold a shared material (an asset) and may make
// their own instance on first write, so that tinting one character does not tint the rest.

#include <string>

#include "platform/core/math.h"

namespace game {

enum class MaterialKind { Lit, Unlit };
enum class BlendMode { Opaque, Alpha, Additive };
// How a texture's pixels are laid out: four bytes a pixel, or two (a grey level and alpha, read as
// grey, grey, grey, alpha: a font's white glyphs in half the memory).
enum class TextureChannels { Rgba, GreyAlpha };

struct Material {
  std::string name;
  MaterialKind kind = MaterialKind::Lit;
  BlendMode blend = BlendMode::Opaque;
  Rgba color{1, 1, 1, 1};
  std::string texture;        // image file under assets/textures/ ("ui_atlas.png"); empty: plain colour
  Rgba rimColor{1, 1, 1, 0};  // rim light of the stylised lit look; alpha is its strength
  float rimPower = 3.0f;
  bool castShadows = true;
  bool doubleSided = false;
};

}  // namespace game
