#pragma once
// Ragdoll: on the root of a ragdoll body template; names the body's skinned mesh, which the
// player's body swaps for the equipped skin.

#include "platform/scene/behaviour.h"

namespace game {

class SkinnedMeshRenderer;

class Ragdoll : public Behaviour {
 public:
  void Fields(FieldVisitor& v) override;

  Ref<SkinnedMeshRenderer> Mesh;
};

}  // namespace game
