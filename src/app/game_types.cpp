// Registers every component type, the host's and the game's, with the content loader, so that
// scenes and templates can name them. The game's start and the content tests call the same thing.

#include "combat/combat_types.h"
#include "fx/add_force_to.h"
#include "fx/blocked_tint.h"
#include "fx/color_changer.h"
#include "fx/destroy_delay.h"
#include "fx/fix_animation_position.h"
#include "fx/hit_timer.h"
#include "fx/object_transform_copy.h"
#include "fx/simple_item_changer.h"
#include "fx/particles_to_transform.h"
#include "fx/path_mover.h"
#include "fx/rigidbody_activator.h"
#include "fx/screen_shot.h"
#include "fx/spawn_on_destruct.h"
#include "framework/framework_types.h"
#include "level/level_types.h"
#include "platform/anim/anim_types.h"
#include "platform/particles/particle_types.h"
#include "platform/physics/physics.h"
#include "platform/render/render_types.h"
#include "platform/scene/component_type_impl.h"
#include "save/save_types.h"
#include "store/store_types.h"
#include "teleport/teleport_types.h"

namespace game {

namespace {
void RegisterGameTypes() {
  ComponentTypes::Register<AddForceTo>("AddForceTo");
  ComponentTypes::Register<BlockedTint>("BlockedTint");
  ComponentTypes::Register<ColorChanger>("ColorChanger");
  ComponentTypes::Register<DestroyDelay>("DestroyDelay");
  ComponentTypes::Register<FixAnimationPosition>("FixAnimationPosition");
  ComponentTypes::Register<HitTimer>("HitTimer");
  ComponentTypes::Register<ObjectTransformCopy>("ObjectTransformCopy");
  ComponentTypes::Register<PathMover>("PathMover");
  ComponentTypes::Register<SimpleItemChanger>("SimpleItemChanger");
  ComponentTypes::Register<ParticlesToTransform>("ParticlesToTransform");
  ComponentTypes::Register<RigidbodyActivator>("RigidbodyActivator");
  ComponentTypes::Register<ScreenShot>("ScreenShot");
  ComponentTypes::Register<SpawnOnDestruct>("SpawnOnDestruct");
}

}  // namespace

void RegisterAllTypes() {
  // Once per process: a type name registered twice is an error.
  static const bool registered = [] {
    RegisterPhysicsTypes();
    RegisterRenderTypes();
    RegisterAnimTypes();
    RegisterParticleTypes();
    RegisterFrameworkTypes();
    RegisterSaveTypes();
    RegisterStoreTypes();
    RegisterCombatTypes();
    RegisterLevelTypes();
    RegisterTeleportTypes();
    RegisterGameTypes();
    return true;
  }();
  (void)registered;
}

}  // namespace game
