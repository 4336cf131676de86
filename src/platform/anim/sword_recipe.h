#pragma once
// The "sword" mesh recipe: a low-poly static sword, grip centred on the origin, blade along +Y,
// edge across X. Parameters as named in content files (all optional; sizes are kept within
// sane bounds):
//   {"recipe": "sword", "bladeLength": 0.9, "bladeWidth": 0.09, "bladeThickness": 0.025,
//    "tip": "Point|Flat|Spear", "curve": 0, "guardWidth": 0.26, "gripLength": 0.2, "pommel": 0.045,
//    "bladeColor": [r,g,b,a], "guardColor": [...], "gripColor": [...]}

#include <string>
#include <utility>

#include "platform/core/fields.h"

#include "platform/render/mesh.h"

namespace game {

// Point tapers to a tip, Flat ends square, Spear is a leaf-shaped blade.
enum class SwordTip { Point, Flat, Spear };
template <>
struct EnumNames<SwordTip> {
  static constexpr std::pair<SwordTip, const char*> values[] = {
      {SwordTip::Point, "Point"}, {SwordTip::Flat, "Flat"}, {SwordTip::Spear, "Spear"}};
};

struct SwordShape {
  float bladeLength = 0.9f;      // units, from the guard to the tip
  float bladeWidth = 0.09f;      // units, edge to edge
  float bladeThickness = 0.025f; // units
  SwordTip tip = SwordTip::Point;
  float curve = 0;               // sideways bend of the tip, in units (a sabre about 0.12)
  float guardWidth = 0.26f;      // units
  float gripLength = 0.2f;       // units
  float pommel = 0.045f;         // half size of the pommel, units; 0 for none
  Rgba bladeColor{0.82f, 0.86f, 0.92f, 1};
  Rgba guardColor{0.80f, 0.62f, 0.20f, 1};
  Rgba gripColor{0.35f, 0.20f, 0.10f, 1};

  void Fields(FieldVisitor& v) {
    v("bladeLength", bladeLength);
    v("bladeWidth", bladeWidth);
    v("bladeThickness", bladeThickness);
    v("tip", tip);
    v("curve", curve);
    v("guardWidth", guardWidth);
    v("gripLength", gripLength);
    v("pommel", pommel);
    v("bladeColor", bladeColor);
    v("guardColor", guardColor);
    v("gripColor", gripColor);
  }
};

Mesh BuildSwordMesh(const SwordShape& shape, std::string name = "sword");

}  // namespace game
