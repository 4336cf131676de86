/*
 * Builds a blocky character mesh from prisms and boxes placed at the joints of one fixed skeleton.
 * The skeleton is made on first use and then shared; shape factors change only the thickness of
 * the pieces around its joints. Each piece is weighted to one bone or to an even blend of two, and
 * neighbouring pieces repeat the same ring at a joint so that they bend together. The bind poses
 * are written once all the geometry is in place.
 */
#include "platform/anim/humanoid_recipe.h"

#include <algorithm>

#include "platform/anim/detail/mesh_builder.h"

namespace game {
namespace {

using detail::AddBox;
using detail::AddPrism;
using detail::Skin;

// These values index the skeleton's bone list, so they must follow the order in which MakeSkeleton
// adds bones. Each limb's three bones must stay consecutive, since the mesh code reaches them as
// upper + 1 and upper + 2.
enum Bone {
  kHips, kSpine, kChest, kHead,
  kUpperArmL, kLowerArmL, kHandL, kUpperArmR, kLowerArmR, kHandR,
  kUpperLegL, kLowerLegL, kFootL, kUpperLegR, kLowerLegR, kFootR,
};

// Positions are offsets from the parent, with no rotation, so a joint's height is a plain sum: the
// chest is at 0.95 + 0.12 + 0.20 = 1.27, and a foot at 0.95 - 0.05 - 0.42 - 0.40 = 0.08.
Skeleton MakeSkeleton() {
  Skeleton s;
  auto add = [&](const char* name, int parent, Vec3 p) { s.bones.push_back({name, parent, p, math::Identity()}); };
  add("Hips", -1, {0, 0.95f, 0});
  add("Spine", kHips, {0, 0.12f, 0});
  add("Chest", kSpine, {0, 0.20f, 0});
  add("Head", kChest, {0, 0.26f, 0});
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -0.24f : 0.24f;
    const std::string suffix = side == 0 ? ".L" : ".R";
    // Taken before the push, so it is the index the upper arm is about to get: 4 on the left, 7 on
    // the right. The forearm and hand name their parents from it.
    const int upper = static_cast<int>(s.bones.size());
    s.bones.push_back({"UpperArm" + suffix, kChest, {x, 0.20f, 0}, math::Identity()});
    s.bones.push_back({"LowerArm" + suffix, upper, {0, -0.28f, 0}, math::Identity()});
    s.bones.push_back({"Hand" + suffix, upper + 1, {0, -0.25f, 0}, math::Identity()});
  }
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -0.11f : 0.11f;
    const std::string suffix = side == 0 ? ".L" : ".R";
    const int upper = static_cast<int>(s.bones.size());
    s.bones.push_back({"UpperLeg" + suffix, kHips, {x, -0.05f, 0}, math::Identity()});
    s.bones.push_back({"LowerLeg" + suffix, upper, {0, -0.42f, 0}, math::Identity()});
    s.bones.push_back({"Foot" + suffix, upper + 1, {0, -0.40f, 0}, math::Identity()});
  }
  return s;
}

}  // namespace

// Built once, on the first call; the reference stays valid until the program ends.
const Skeleton& HumanoidSkeleton() {
  static const Skeleton skeleton = MakeSkeleton();
  return skeleton;
}

Mesh BuildHumanoidMesh(const HumanoidShape& s, std::string name) {
  const Skeleton& sk = HumanoidSkeleton();
  auto at = [&](int bone) { return sk.BindPosition(bone); };
  Mesh m;
  m.name = std::move(name);
  // Factors out of range would make a shapeless body; content gets the nearest sane one.
  auto factor = [](float f) { return std::clamp(f, 0.3f, 3.0f); };
  const float sh = factor(s.shoulders), hp = factor(s.hips), lb = factor(s.limbs), hd = factor(s.head),
              bl = factor(s.belly);

  // Torso: hips, waist (blended into the hips and chest so that bending stays closed), chest.
  AddPrism(m, at(kHips) + Vec3(0, -0.10f, 0), {0.17f * hp, 0.11f * bl}, at(kSpine), {0.16f * bl, 0.11f * bl}, s.pants,
           Skin::Rigid(kHips), Skin::Blend(kHips, kSpine, 0.5f));
  // Starts with the same centre, half sizes and blend as the top of the hips piece. Change one
  // side of such a joint without the other and a gap or step shows.
  AddPrism(m, at(kSpine), {0.16f * bl, 0.11f * bl}, at(kChest), {0.17f * sh, 0.12f * bl}, s.shirt,
           Skin::Blend(kHips, kSpine, 0.5f), Skin::Blend(kSpine, kChest, 0.5f));
  AddPrism(m, at(kChest), {0.17f * sh, 0.12f * bl}, at(kHead) + Vec3(0, -0.02f, 0), {0.21f * sh, 0.11f}, s.shirt,
           Skin::Blend(kSpine, kChest, 0.5f), Skin::Rigid(kChest));
  // Neck and head.
  AddPrism(m, at(kHead) + Vec3(0, -0.03f, 0), {0.05f, 0.05f}, at(kHead) + Vec3(0, 0.05f, 0), {0.05f, 0.05f}, s.skin,
           Skin::Rigid(kChest), Skin::Rigid(kHead));
  // Half the head's width; the heights below scale with it. With factor 1 it is 0.13, and the head
  // box runs from 1.57 to 1.57 + 2.1 * 0.13 = 1.843.
  const float h = 0.13f * hd;
  // Sits 0.01 below the top of the neck, so the two overlap.
  const Vec3 headBase = at(kHead) + Vec3(0, 0.04f, 0);
  AddBox(m, headBase + Vec3(-h, 0, -h), headBase + Vec3(h, 2.1f * h, h), s.skin, Skin::Rigid(kHead));
  // Headgear is slightly wider and taller than the head box, which keeps its faces from coinciding
  // with the head's. None adds no geometry.
  if (s.headgear == Headgear::Hair) {
    AddBox(m, headBase + Vec3(-h - 0.01f, 1.5f * h, -h - 0.01f), headBase + Vec3(h + 0.01f, 2.3f * h, h + 0.01f),
           s.headgearColor, Skin::Rigid(kHead));
  } else if (s.headgear == Headgear::Helmet) {
    AddBox(m, headBase + Vec3(-h - 0.02f, 1.2f * h, -h - 0.02f), headBase + Vec3(h + 0.02f, 2.3f * h, h + 0.02f),
           s.headgearColor, Skin::Rigid(kHead));
    // The crest starts exactly at the helmet's top, 2.3 * h.
    AddPrism(m, headBase + Vec3(0, 2.3f * h, 0), {0.03f, 0.06f}, headBase + Vec3(0, 2.7f * h, 0), {0.01f, 0.05f},
             s.headgearColor, Skin::Rigid(kHead), Skin::Rigid(kHead));
  } else if (s.headgear == Headgear::Hood) {
    AddPrism(m, headBase + Vec3(0, 0.6f * h, -0.02f), {h + 0.03f, h + 0.03f}, headBase + Vec3(0, 2.6f * h, -0.03f),
             {0.5f * h, 0.6f * h}, s.headgearColor, Skin::Rigid(kHead), Skin::Rigid(kHead));
  }

  // Arms: the elbow end of the forearm is shared with the upper arm.
  for (int upper : {kUpperArmL, kUpperArmR}) {
    // Half thickness of the arm. The arm hangs down, so the joint further along the limb is the
    // bottom of each prism.
    const float t = 0.055f * lb;
    AddPrism(m, at(upper + 1), {t * 0.9f, t * 0.9f}, at(upper) + Vec3(0, 0.03f, 0), {t * 1.1f, t * 1.1f}, s.shirt,
             Skin::Blend(upper, upper + 1, 0.5f), Skin::Rigid(upper));
    AddPrism(m, at(upper + 2), {t * 0.75f, t * 0.75f}, at(upper + 1), {t * 0.9f, t * 0.9f}, s.skin,
             Skin::Rigid(upper + 1), Skin::Blend(upper, upper + 1, 0.5f));
    AddBox(m, at(upper + 2) + Vec3(-t, -0.10f, -t), at(upper + 2) + Vec3(t, 0, t), s.skin, Skin::Rigid(upper + 2));
  }
  // Legs.
  for (int upper : {kUpperLegL, kUpperLegR}) {
    const float t = 0.075f * lb;
    // The top reaches 0.04 above the hip joint, into the hips piece, so the leg stays joined to
    // the body. The knee ring, 0.85 * t with an even blend, is repeated by the shin below.
    AddPrism(m, at(upper + 1), {t * 0.85f, t * 0.85f}, at(upper) + Vec3(0, 0.04f, 0), {t * 1.1f, t * 1.1f}, s.pants,
             Skin::Blend(upper, upper + 1, 0.5f), Skin::Rigid(upper));
    AddPrism(m, at(upper + 2), {t * 0.7f, t * 0.7f}, at(upper + 1), {t * 0.85f, t * 0.85f}, s.pants,
             Skin::Rigid(upper + 1), Skin::Blend(upper, upper + 1, 0.5f));
    const Vec3 foot = at(upper + 2);
    // The sole is fixed at y = 0, while the top lies 0.02 above the ankle joint, at 0.10. The box
    // reaches 0.16 forward but only 0.06 back, as the body faces +Z.
    AddBox(m, Vec3(foot.x - t * 0.8f, 0, foot.z - 0.06f), Vec3(foot.x + t * 0.8f, foot.y + 0.02f, foot.z + 0.16f),
           s.shoes, Skin::Rigid(upper + 2));
  }
  // Must use the same skeleton the pieces were placed on, or the skin would not match its bones.
  sk.WriteBindPoses(m);
  m.Changed();
  return m;
}

}  // namespace game
