#pragma once
// Pulls every particle of its own effect toward a fixed scene point ("Main Camera/Camera_UI/Point"),
// faster the older and farther the particle is: coins fly to the coin counter.

#include <vector>

#include "platform/particles/particle_system.h"
#include "platform/scene/game_object.h"

namespace game {

class ParticlesToTransform : public Behaviour {
 public:
  ParticlesToTransform() = default;
  // A copy finds its own effect when it starts; it keeps an authored target for a scene without the
  // coin point.
  ParticlesToTransform(const ParticlesToTransform& other) : Behaviour(other), Target(other.Target) {}
  void Start() override;
  void Update() override;
  void Fields(FieldVisitor& v) override { v("Target", Target); }

  Ref<ParticleSystem> p;
  std::vector<Particle> particles;  // refilled every frame; its capacity is kept
  Ref<Transform> Target;
};

}  // namespace game
