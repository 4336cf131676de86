#pragma once
// The "sword" mesh recipe: a low-poly static sword, grip centred on the origin, blade along +Y,
// edge across X. Parameters as named in content files (all optional):
//   {"bladeLength": 0.9, "bladeWidth": 0.09, "bladeThickness": 0.025, "tip": "point|flat|spear",
//    "curve": 0, "guardWidth": 0.26, "gripLength": 0.2, "pommel": 0.045,
//    "bladeColor": [r,g,b,a], "guardColor": [...], "gripColor": [...]}

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "platform/render/mesh.h"

namespace game {

struct SwordShape {
  float bladeLength = 0.9f;      // units, from the guard to the tip
  float bladeWidth = 0.09f;      // units, edge to edge
  float bladeThickness = 0.025f; // units
  std::string tip = "point";     // "point" (tapers to a tip), "flat" (square end) or "spear" (leaf blade)
  float curve = 0;               // sideways bend of the tip, in units (a sabre about 0.12)
  float guardWidth = 0.26f;      // units
  float gripLength = 0.2f;       // units
  float pommel = 0.045f;         // half size of the pommel, units; 0 for none
  Rgba bladeColor{0.82f, 0.86f, 0.92f, 1};
  Rgba guardColor{0.80f, 0.62f, 0.20f, 1};
  Rgba gripColor{0.35f, 0.20f, 0.10f, 1};

  // Reads the parameters above; a wrong value writes "/name: expected ..." to `error`, keeps the
  // default for that parameter and reads on. False when anything was wrong.
  bool FromJson(const nlohmann::json& j, std::string* error = nullptr);
};

Mesh BuildSwordMesh(const SwordShape& shape, std::string name = "sword");

}  // namespace game
