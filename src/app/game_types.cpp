// Registers every component type, the host's and the game's, with the content loader, so that
// scenes and templates can name them. The game's start and the content tests call the same thing.

#include "framework/framework_types.h"
#include "fx/fx_types.h"
#include "level/camera_cont.h"
#include "level/camera_manager.h"
#include "level/look_at_cam.h"
#include "platform/anim/anim_types.h"
#include "platform/particles/particle_types.h"
#include "platform/physics/physics.h"
#include "platform/render/render_types.h"
#include "platform/scene/component_type_impl.h"
#include "platform/spawn/spawn_types.h"
#include "platform/ui/ui_types.h"
#include "save/save_types.h"
#include "teleport/line_way.h"
#include "teleport/teleport_check.h"

namespace game {

namespace {
// The level and teleport modules' types, until those modules register their own.
void RegisterGameTypes() {
  ComponentTypes::Register<TeleportCheck>("TeleportCheck");
  ComponentTypes::Register<CameraCont>("CameraCont");
  ComponentTypes::Register<CameraManager>("CameraManager");
  ComponentTypes::Register<LookAtCam>("LookAtCam");
  ComponentTypes::Register<LineWay>("LineWay");
}

}  // namespace

void RegisterAllTypes() {
  // Once per process: a type name registered twice is an error.
  static const bool registered = [] {
    RegisterPhysicsTypes();
    RegisterRenderTypes();
    RegisterUiTypes();
    RegisterAnimTypes();
    RegisterParticleTypes();
    RegisterSpawnTypes();
    RegisterFrameworkTypes();
    RegisterSaveTypes();
    RegisterFxTypes();
    RegisterGameTypes();
    return true;
  }();
  (void)registered;
}

}  // namespace game
