/*
 * Keeps the list of enabled particle systems and advances them from a hook in the particle phase.
 * Each system stores its own slot index, so leaving needs no search, and compaction rewrites those
 * indices as it closes the holes.
 */
#include "platform/particles/particle_simulation.h"

#include "platform/particles/particle_system.h"

namespace game {

ParticleSimulation::ParticleSimulation(World& world) {
  world.AddPhaseHook(Phase::Particles, [this, &world] { Simulate(world.time.deltaTime); });
}

void ParticleSimulation::Add(ParticleSystem& system) {
  if (system._run.simIndex >= 0) return;
  system._run.simIndex = static_cast<int>(_systems.size());
  _systems.push_back(&system);
}

void ParticleSimulation::Remove(ParticleSystem& system) {
  if (system._run.simIndex < 0) return;
  // Leave a hole: the list may be under iteration.
  _systems[static_cast<std::size_t>(system._run.simIndex)] = nullptr;
  system._run.simIndex = -1;
  ++_holes;
}

void ParticleSimulation::Compact() {
  std::size_t out = 0;
  for (ParticleSystem* s : _systems) {
    if (!s) continue;
    s->_run.simIndex = static_cast<int>(out);
    _systems[out++] = s;
  }
  _systems.resize(out);
  _holes = 0;
}

void ParticleSimulation::Simulate(float gameSeconds) {
  if (_holes > 0) Compact();
  // The count is fixed before the loop, so a system added during the pass waits for the next one.
  // Indexing stays valid if that addition reallocates the list.
  const std::size_t n = _systems.size();
  for (std::size_t i = 0; i < n; ++i)
    if (ParticleSystem* s = _systems[i]) s->Simulate(gameSeconds);
  if (_holes > 0) Compact();
}

}  // namespace game
