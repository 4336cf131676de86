#pragma once
// Skeleton: the bone layout of a character in its bind pose. Bones become ordinary child objects
// (BuildSkeleton), so ragdoll bodies and sword holders can sit on them; a skinned mesh built for
// the skeleton gets its bind poses from BindPoses().

#include <string>
#include <vector>

#include "platform/core/math.h"

namespace game {

class Transform;
class Mesh;

struct BoneDef {
  std::string name;
  int parent = -1;  // index of the parent bone (earlier in the list), or -1 for the skeleton root
  Vec3 localPosition{0, 0, 0};
  Quat localRotation{1, 0, 0, 0};
};

struct Skeleton {
  std::vector<BoneDef> bones;  // parents before children

  int Find(std::string_view name) const;
  // The bind-pose world matrix of bone i, relative to the skeleton's owner.
  Mat4 BindMatrix(int i) const;
  Vec3 BindPosition(int i) const { return Vec3(BindMatrix(i)[3]); }
  // Writes the inverse bind matrices and bone names into `mesh`.
  void WriteBindPoses(Mesh& mesh) const;
  // Creates one child object per bone below `owner`, posed as bound; returns them in bone order.
  std::vector<Transform*> Build(Transform& owner) const;
};

}  // namespace game
