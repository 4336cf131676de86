/*
 * Ties the string "EndlessRun" to the component class of that name.
 */
#include "levelgen/levelgen_types.h"

#include "levelgen/endless_run.h"
#include "platform/scene/component_type_impl.h"

namespace game {

void RegisterLevelgenTypes() { ComponentTypes::Register<EndlessRun>("EndlessRun"); }

}  // namespace game
