/*
 * Registers the particle system as a component type under its name, then the numeric range of its
 * fields under that same name. Field names must match those ParticleSystem::Fields visits.
 */
#include "platform/particles/particle_types.h"

#include "platform/assets/field_ranges.h"
#include "platform/particles/particle_system.h"
#include "platform/scene/component_type_impl.h"

namespace game {

void RegisterParticleTypes() {
  ComponentTypes::Register<ParticleSystem>("ParticleSystem");
  // Emission turns rates and counts into whole particles: they stay far below an int's range.
  const char* p = "ParticleSystem";
  const auto seconds = NumberRange::AtLeast(0, kMaxContentSeconds);
  FieldRanges::Register(p, "duration", seconds);
  FieldRanges::Register(p, "startLifetime", seconds);
  // A negative speed is allowed and sends particles against the shape's direction.
  FieldRanges::Register(p, "startSpeed", NumberRange::Between(-kMaxContentSpeed, kMaxContentSpeed));
  FieldRanges::Register(p, "startSize", NumberRange::AtLeast(0, kMaxContentDistance));
  FieldRanges::Register(p, "gravityModifier", NumberRange::Between(-1000, 1000));
  // The upper bound equals the cap that the particle system itself clamps to.
  FieldRanges::Register(p, "maxParticles", NumberRange::AtLeast(0, 100000));
  FieldRanges::Register(p, "rateOverTime", NumberRange::AtLeast(0, 100000));
  // A slash leads into the entries of a list, here the time of each burst.
  FieldRanges::Register(p, "bursts/time", seconds);
  FieldRanges::Register(p, "bursts/count", NumberRange::AtLeast(0, 100000));
  FieldRanges::Register(p, "shapeRadius", NumberRange::AtLeast(0, kMaxContentDistance));
  // Emission clamps the angle to 90, so larger values act as 90.
  FieldRanges::Register(p, "coneAngle", NumberRange::Between(0, 180));
  FieldRanges::Register(p, "colorOverLifetime/time", NumberRange::Between(0, 1));
  FieldRanges::Register(p, "sizeOverLifetime/keys/time", NumberRange::Between(0, 1));
}

}  // namespace game
