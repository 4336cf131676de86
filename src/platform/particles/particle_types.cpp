#include "platform/particles/particle_types.h"

#include "platform/particles/particle_system.h"
#include "platform/scene/component_type_impl.h"

namespace game {

void RegisterParticleTypes() { ComponentTypes::Register<ParticleSystem>("ParticleSystem"); }

}  // namespace game
