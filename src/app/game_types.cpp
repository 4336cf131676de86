// Registers every component type, the host's and the game's, with the content loader, so that
// scenes and templates can name them. The game's start and the content tests call the same thing.
// Each module registers its own types; adding a component touches only its module.

#include "combat/combat_types.h"
#include "framework/framework_types.h"
#include "fx/fx_types.h"
#include "level/level_types.h"
#include "level/playable_types.h"
#include "levelgen/levelgen_types.h"
#include "platform/anim/anim_types.h"
#include "platform/audio/audio_types.h"
#include "platform/particles/particle_types.h"
#include "platform/physics/physics.h"
#include "platform/render/render_types.h"
#include "platform/scene/component_type_impl.h"
#include "platform/spawn/spawn_types.h"
#include "platform/ui/ui_types.h"
#include "save/save_types.h"
#include "store/store_types.h"
#include "teleport/teleport_types.h"

namespace game {

void RegisterAllTypes() {
  // Once per process: a type name registered twice is an error.
  static const bool registered = [] {
    RegisterPhysicsTypes();
    RegisterRenderTypes();
    RegisterUiTypes();
    RegisterAnimTypes();
    RegisterAudioTypes();
    RegisterParticleTypes();
    RegisterSpawnTypes();
    RegisterFrameworkTypes();
    RegisterSaveTypes();
    RegisterFxTypes();
    RegisterStoreTypes();
    RegisterCombatTypes();
    RegisterLevelTypes();
    RegisterLevelgenTypes();
    RegisterTeleportTypes();
    RegisterPlayableTypes();
    return true;
  }();
  (void)registered;
}

}  // namespace game
