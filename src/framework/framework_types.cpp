/*
 * Makes PassiveSystem known to ComponentTypes under the name "PassiveSystem".
 */
#include "framework/framework_types.h"

#include "framework/passive_system.h"

namespace game {

void RegisterFrameworkTypes() { ComponentTypes::Register<PassiveSystem>("PassiveSystem"); }

}  // namespace game
