#pragma once
// RagdollBody: the root of a ragdoll template, a skeleton whose main bones carry a Rigidbody, a
// collider and a joint to the body above. It knows its bodies, can take the pose of an animated
// character (so a dead enemy falls from where it stood) and gives them a one-off push as a hit does.

#include <vector>

#include "platform/core/ref.h"
#include "platform/scene/behaviour.h"

namespace game {

class Rigidbody;
class Transform;

class RagdollBody final : public Behaviour {
 public:
  // Newton-seconds pushed once into the whole ragdoll when it starts (shared by mass, so every
  // body gains the same speed); zero for none. Default zero.
  Vec3 pushOnStart{0, 0, 0};

  // The bodies below this object (active ones), in hierarchy order; found on first use.
  const std::vector<Ref<Rigidbody>>& bodies();
  float totalMass();
  // Gives every body the same change of speed: `impulse` newton-seconds over the ragdoll's mass.
  void Push(Vec3 impulse);
  // Gives the body nearest `point` the whole `impulse` (a blow that throws one limb first).
  void PushAt(Vec3 impulse, Vec3 point);
  // Puts every bone in the local placement of the object of the same name below `source` (an
  // animated character of the same skeleton); bones without a match keep theirs.
  void CopyPose(const Transform& source);
  // True when every body moves slower than `speed` metres per second (or sleeps).
  bool IsAtRest(float speed = 0.05f);

  void Start() override;
  void Fields(FieldVisitor& v) override { v("pushOnStart", pushOnStart); }

 private:
  std::vector<Ref<Rigidbody>> _bodies;
  bool _found = false;
};

}  // namespace game
