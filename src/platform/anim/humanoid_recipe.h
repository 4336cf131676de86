#pragma once
// The "humanoid" mesh recipe: a low-poly stylised character on one shared skeleton (16 bones,
// feet at y = 0, facing +Z, about 1.85 units tall). Body shapes differ in girth, head, belly,
// colours and headgear, never in joint positions, so every clip fits every skin.
// Parameters as named in content files (all optional):
//   {"shoulders": 1, "hips": 1, "limbs": 1, "head": 1, "belly": 1, "headgear": "none|hair|helmet|hood",
//    "skin": [r,g,b,a], "shirt": [...], "pants": [...], "shoes": [...], "headgearColor": [...]}

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "platform/anim/skeleton.h"
#include "platform/render/mesh.h"

namespace game {

struct HumanoidShape {
  float shoulders = 1;  // width factor of chest and shoulders
  float hips = 1;       // width factor of the hips
  float limbs = 1;      // thickness factor of arms and legs
  float head = 1;       // size factor of the head
  float belly = 1;      // girth factor of the waist
  std::string headgear = "hair";  // "none", "hair", "helmet" or "hood"
  Rgba skin{0.96f, 0.78f, 0.64f, 1};
  Rgba shirt{0.20f, 0.45f, 0.85f, 1};
  Rgba pants{0.22f, 0.22f, 0.30f, 1};
  Rgba shoes{0.30f, 0.20f, 0.12f, 1};
  Rgba headgearColor{0.35f, 0.22f, 0.12f, 1};

  // Reads the parameters above; a wrong type or out-of-range value writes "/name: expected ..." to
  // `error`, keeps the default for that parameter and reads on. False when anything was wrong.
  bool FromJson(const nlohmann::json& j, std::string* error = nullptr);
};

// Bone names of the humanoid skeleton, in bone order.
namespace humanoid {
inline constexpr const char* kHips = "Hips";
inline constexpr const char* kSpine = "Spine";
inline constexpr const char* kChest = "Chest";
inline constexpr const char* kHead = "Head";
inline constexpr const char* kHandRight = "Hand.R";
}  // namespace humanoid

// The skeleton shared by every humanoid body.
const Skeleton& HumanoidSkeleton();
// Builds a skinned body mesh for `shape`, bound to HumanoidSkeleton().
Mesh BuildHumanoidMesh(const HumanoidShape& shape, std::string name = "humanoid");

}  // namespace game
