#include "platform/anim/anim_types.h"

#include "platform/anim/animator.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/scene/component_type_impl.h"

namespace game {

void RegisterAnimTypes() {
  ComponentTypes::Register<Animator>("Animator");
  ComponentTypes::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
}

}  // namespace game
