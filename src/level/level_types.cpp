/*
 * Makes the level, screen and camera components known to the content loader and limits some of
 * their numbers. RegisterLevelTypes ties each class to the type name that content uses for it, so
 * it has to run before content with these components is loaded. The names are part of the content
 * format: changing one here means changing the files that use it.
 */
#include "level/level_types.h"

#include "level/camera_cont.h"
#include "level/camera_manager.h"
#include "level/combat_demo.h"
#include "level/dudes_killed.h"
#include "level/escape_level.h"
#include "level/hp_bar.h"
#include "level/level.h"
#include "level/level_check.h"
#include "level/level_manager.h"
#include "level/look_at_cam.h"
#include "level/lose_ui.h"
#include "level/main_ui.h"
#include "level/tutor_arrows.h"
#include "level/victory_ui.h"
#include "platform/assets/field_ranges.h"
#include "platform/scene/component_type_impl.h"

namespace game {

void RegisterLevelTypes() {
  RegisterLevelContentCheck();
  ComponentTypes::Register<CameraCont>("CameraCont");
  ComponentTypes::Register<CameraManager>("CameraManager");
  ComponentTypes::Register<LookAtCam>("LookAtCam");
  ComponentTypes::Register<Level>("Level");
  ComponentTypes::Register<LevelManager>("LevelManager");
  ComponentTypes::Register<EscapeLevel>("EscapeLevel");
  ComponentTypes::Register<TutorArrows>("TutorArrows");
  ComponentTypes::Register<MainUi>("MainUi");
  ComponentTypes::Register<LoseUi>("LoseUi");
  ComponentTypes::Register<VictoryUi>("VictoryUi");
  ComponentTypes::Register<HpBar>("HpBar");
  ComponentTypes::Register<DudesKilled>("DudesKilled");
  ComponentTypes::Register<CombatDemo>("CombatDemo");
  // Distance and offset may be negative, so their ranges are symmetric about zero, while
  // smoothSpeed below starts at 0.
  FieldRanges::Register("CameraCont", "Distance", NumberRange::Between(-kMaxContentDistance, kMaxContentDistance));
  FieldRanges::Register("CameraCont", "offset", NumberRange::Between(-kMaxContentDistance, kMaxContentDistance));
  FieldRanges::Register("CameraCont", "smoothSpeed", NumberRange::AtLeast(0, kMaxContentSpeed));
}

}  // namespace game
