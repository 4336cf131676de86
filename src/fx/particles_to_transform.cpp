/*
 * Start looks up the effect and the target point; Update then reads the live particles into a
 * reused buffer, overwrites their velocities and writes them back.
 */
#include "fx/particles_to_transform.h"

#include "platform/scene/world.h"

namespace game {

void ParticlesToTransform::Start() {
  p = gameObject().GetComponent<ParticleSystem>();
  // A target set beforehand stays when the point is not found.
  if (GameObject* point = world()->Find("Main Camera/Camera_UI/Point")) Target = &point->transform();
}

void ParticlesToTransform::Update() {
  if (!p || !Target) return;
  particles.resize(static_cast<std::size_t>(p->particleCount()));
  const int count = p->GetParticles(particles);
  // Particles of a locally simulated effect are compared with the target in the effect's space.
  const Vec3 target = p->simulationSpace == SimulationSpace::World
                          ? Target->position()
                          : transform().InverseTransformPoint(Target->position());
  for (int i = 0; i < count; ++i) {
    Particle& particle = particles[static_cast<std::size_t>(i)];
    const float age = particle.startLifetime - particle.remainingLifetime;
    const Vec3 toTarget = target - particle.position;
    const float distance = glm::length(toTarget);
    // A particle sitting on the target gets no direction, which avoids dividing by zero.
    const Vec3 direction = distance <= 0.00001f ? Vec3(0) : toTarget / distance;
    // At age 0.5 and distance 2 the speed is 0.5 * 2 * 50 = 50; a newborn particle has age 0 and
    // stands still.
    particle.velocity = direction * age * distance * 50.0f;
  }
  p->SetParticles(std::span<const Particle>(particles.data(), static_cast<std::size_t>(count)));
}

}  // namespace game
