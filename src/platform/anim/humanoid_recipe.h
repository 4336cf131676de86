#pragma once
// The "humanoid" mesh recipe: a low-poly stylised character on one shared skeleton (16 bones,
// feet at y = 0, facing +Z, about 1.85 units tall). Body shapes differ in girth, head, belly,
// colours and headgear, never in joint positions, so every clip fits every skin.
// Parameters as named in content files (all optional; factors are kept within 0.3 .. 3):
//   {"recipe": "humanoid", "shoulders": 1, "hips": 1, "limbs": 1, "head": 1, "belly": 1,
//    "headgear": "None|Hair|Helmet|Hood", "skin": [r,g,b,a], "shirt": [...], "pants": [...],
//    "shoes": [...], "headgearColor": [...]}

#include <string>
#include <utility>

#include "platform/core/fields.h"

#include "platform/anim/skeleton.h"
#include "platform/render/mesh.h"

namespace game {

enum class Headgear { None, Hair, Helmet, Hood };
template <>
struct EnumNames<Headgear> {
  static constexpr std::pair<Headgear, const char*> values[] = {
      {Headgear::None, "None"}, {Headgear::Hair, "Hair"}, {Headgear::Helmet, "Helmet"}, {Headgear::Hood, "Hood"}};
};

struct HumanoidShape {
  float shoulders = 1;  // width factor of chest and shoulders
  float hips = 1;       // width factor of the hips
  float limbs = 1;      // thickness factor of arms and legs
  float head = 1;       // size factor of the head
  float belly = 1;      // girth factor of the waist
  Headgear headgear = Headgear::Hair;
  Rgba skin{0.96f, 0.78f, 0.64f, 1};
  Rgba shirt{0.20f, 0.45f, 0.85f, 1};
  Rgba pants{0.22f, 0.22f, 0.30f, 1};
  Rgba shoes{0.30f, 0.20f, 0.12f, 1};
  Rgba headgearColor{0.35f, 0.22f, 0.12f, 1};

  void Fields(FieldVisitor& v) {
    v("shoulders", shoulders);
    v("hips", hips);
    v("limbs", limbs);
    v("head", head);
    v("belly", belly);
    v("headgear", headgear);
    v("skin", skin);
    v("shirt", shirt);
    v("pants", pants);
    v("shoes", shoes);
    v("headgearColor", headgearColor);
  }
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
