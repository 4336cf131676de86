#pragma once
// ParticleSimulation: the world service that advances every enabled particle system in the
// frame's particle phase, in game time. Systems join it when enabled and leave when disabled.

#include <vector>

#include "platform/scene/world.h"

namespace game {

class ParticleSystem;

class ParticleSimulation final : public WorldService {
 public:
  explicit ParticleSimulation(World& world);

  void Add(ParticleSystem& system);
  void Remove(ParticleSystem& system);
  // Advances each system enabled at the start of the pass.
  void Simulate(float gameSeconds);
  std::size_t systemCount() const { return _systems.size() - static_cast<std::size_t>(_holes); }
  // The systems being simulated (with holes as null), for the renderer to draw.
  const std::vector<ParticleSystem*>& systems() const { return _systems; }

 private:
  void Compact();
  std::vector<ParticleSystem*> _systems;
  int _holes = 0;
};

}  // namespace game
