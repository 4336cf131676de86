#include "platform/spawn/spawn_types.h"

#include "platform/scene/component_type_impl.h"
#include "platform/spawn/template_spawner.h"

namespace game {

void RegisterSpawnTypes() { ComponentTypes::Register<TemplateSpawner>("TemplateSpawner"); }

}  // namespace game
