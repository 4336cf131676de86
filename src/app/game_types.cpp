// Registers every game type with the content loader, so that scenes and templates can name them.

#include "fx/add_force_to.h"
#include "fx/destroy_delay.h"
#include "fx/fix_animation_position.h"
#include "fx/object_transform_copy.h"
#include "fx/simple_item_changer.h"
#include "fx/particles_to_transform.h"
#include "fx/rigidbody_activator.h"
#include "fx/spawn_on_destruct.h"
#include "level/camera_cont.h"
#include "platform/scene/component_type_impl.h"
#include "teleport/teleport_check.h"

namespace game {

void RegisterGameTypes() {
  ComponentTypes::Register<AddForceTo>("AddForceTo");
  ComponentTypes::Register<DestroyDelay>("DestroyDelay");
  ComponentTypes::Register<FixAnimationPosition>("FixAnimationPosition");
  ComponentTypes::Register<ObjectTransformCopy>("ObjectTransformCopy");
  ComponentTypes::Register<SimpleItemChanger>("SimpleItemChanger");
  ComponentTypes::Register<ParticlesToTransform>("ParticlesToTransform");
  ComponentTypes::Register<RigidbodyActivator>("RigidbodyActivator");
  ComponentTypes::Register<SpawnOnDestruct>("SpawnOnDestruct");
  ComponentTypes::Register<TeleportCheck>("TeleportCheck");
  ComponentTypes::Register<CameraCont>("CameraCont");
}

}  // namespace game
