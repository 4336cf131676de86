/*
 * Turns the flat bone list into matrices, a mesh's bind data and live child objects, all in list
 * order, so that index i names the same bone in the mesh and among the built transforms.
 */
#include "platform/anim/skeleton.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/mesh.h"
#include "platform/scene/game_object.h"

namespace game {

int Skeleton::Find(std::string_view name) const {
  for (std::size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

Mat4 Skeleton::BindMatrix(int i) const {
  Mat4 m(1.0f);
  // Walks from the bone up to its root, putting each parent's transform on the left; a negative i
  // skips the loop and gives identity.
  for (int b = i; b >= 0; b = bones[static_cast<std::size_t>(b)].parent) {
    const BoneDef& d = bones[static_cast<std::size_t>(b)];
    m = glm::translate(Mat4(1.0f), d.localPosition) * glm::mat4_cast(d.localRotation) * m;
  }
  return m;
}

void Skeleton::WriteBindPoses(Mesh& mesh) const {
  mesh.bindPoses.clear();
  mesh.boneNames.clear();
  for (std::size_t i = 0; i < bones.size(); ++i) {
    mesh.bindPoses.push_back(glm::inverse(BindMatrix(static_cast<int>(i))));
    mesh.boneNames.push_back(bones[i].name);
  }
}

std::vector<Transform*> Skeleton::Build(Transform& owner) const {
  std::vector<Transform*> out;
  out.reserve(bones.size());
  for (const BoneDef& d : bones) {
    // Looks the parent up among the bones already built, so a bone listed before its parent would
    // index past the end.
    Transform& parent = d.parent >= 0 ? *out[static_cast<std::size_t>(d.parent)] : owner;
    GameObject& bone = parent.gameObject().CreateChild(d.name);
    bone.transform().SetLocalPositionAndRotation(d.localPosition, d.localRotation);
    out.push_back(&bone.transform());
  }
  return out;
}

}  // namespace game
