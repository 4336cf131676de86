#pragma once
// Registers the particle component types with the content loader ("ParticleSystem").

namespace game {
void RegisterParticleTypes();
}  // namespace game
