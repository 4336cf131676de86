#pragma once
// ParticleSystem: a CPU-simulated particle effect, advanced in game time in the frame's particle
// phase (ParticleSimulation). One emission cycle lasts `duration`; a looping system starts the
// next cycle at once, a non-looping one stops emitting and lives until its particles are gone.
// Particle systems on descendant objects are its child systems: Play, Stop, Clear and IsAlive
// take them along when asked. Particles are drawn as camera-facing quads (AppendQuads).

#include <span>
#include <utility>
#include <vector>

#include "platform/core/animation_curve.h"
#include "platform/core/random.h"
#include "platform/render/draw_source.h"
#include "platform/scene/behaviour.h"

namespace game {

// A value that is constant (min == max) or random between two.
struct FloatRange {
  float min = 0;
  float max = 0;
  static FloatRange Of(float v) { return {v, v}; }
  float Sample(Random& r) const { return min == max ? min : r.Range(min, max); }
  void Fields(FieldVisitor& v) { v("min", min); v("max", max); }
};

// A colour that is constant (min == max) or random between two (one blend factor for all channels).
struct ColorRange {
  Rgba min{1, 1, 1, 1};
  Rgba max{1, 1, 1, 1};
  static ColorRange Of(Rgba c) { return {c, c}; }
  Rgba Sample(Random& r) const;
  void Fields(FieldVisitor& v) { v("min", min); v("max", max); }
};

// A colour of the colour-over-lifetime gradient at a 0..1 fraction of a particle's life.
struct ColorKey {
  float time = 0;  // 0 at birth, 1 at death
  Rgba color{1, 1, 1, 1};
  void Fields(FieldVisitor& v) { v("time", time); v("color", color); }
};

// `count` particles emitted at once, `time` seconds into each cycle.
struct ParticleBurst {
  float time = 0;
  int count = 10;
  void Fields(FieldVisitor& v) { v("time", time); v("count", count); }
};

enum class ParticleShape { Sphere, Cone };
template <>
struct EnumNames<ParticleShape> {
  static constexpr std::pair<ParticleShape, const char*> values[] = {{ParticleShape::Sphere, "Sphere"},
                                                                     {ParticleShape::Cone, "Cone"}};
};

enum class SimulationSpace { Local, World };
template <>
struct EnumNames<SimulationSpace> {
  static constexpr std::pair<SimulationSpace, const char*> values[] = {{SimulationSpace::Local, "Local"},
                                                                       {SimulationSpace::World, "World"}};
};

enum class ParticleBlend { Alpha, Additive };
template <>
struct EnumNames<ParticleBlend> {
  static constexpr std::pair<ParticleBlend, const char*> values[] = {{ParticleBlend::Alpha, "Alpha"},
                                                                     {ParticleBlend::Additive, "Additive"}};
};

// One live particle, as GetParticles / SetParticles exchange it.
struct Particle {
  Vec3 position{0, 0, 0};  // in the system's simulation space (world, or its object's local space)
  Vec3 velocity{0, 0, 0};  // units per second, same space
  float startLifetime = 1;      // seconds it was born with
  float remainingLifetime = 1;  // seconds left; 0 or less removes it
  float size = 1;               // start size in units; drawn × sizeOverLifetime
  Rgba color{1, 1, 1, 1};       // start colour; drawn × colorOverLifetime
};

// A corner of a drawn particle quad.
struct ParticleQuadVertex {
  Vec3 position;  // world space
  Vec2 uv;
  Rgba color;
};

class ParticleSystem final : public Behaviour {
 public:
  ParticleSystem() = default;
  // A copy takes the authored settings; it starts stopped, without particles.
  ParticleSystem(const ParticleSystem&) = default;

  // --- authored settings ---
  float duration = 1;         // seconds of one emission cycle
  bool looping = true;        // start the next cycle at the end of one
  bool playOnEnable = true;   // Play() whenever the object becomes active and the system enabled
  FloatRange startLifetime{1, 1};  // seconds
  FloatRange startSpeed{5, 5};     // units per second, along the shape's direction
  FloatRange startSize{0.2f, 0.2f};
  ColorRange startColor;
  float gravityModifier = 0;  // factor on world gravity (0, -9.81, 0)
  SimulationSpace simulationSpace = SimulationSpace::Local;
  int maxParticles = 1000;    // live particles beyond this are not emitted
  float rateOverTime = 10;    // particles per second while emitting
  std::vector<ParticleBurst> bursts;
  ParticleShape shape = ParticleShape::Cone;
  float shapeRadius = 1;      // units: the sphere's radius, or the cone's base radius
  float coneAngle = 25;       // degrees between the cone's axis (+Z of the object) and its side
  std::vector<ColorKey> colorOverLifetime;  // empty: colour stays; keys in time order
  AnimationCurve sizeOverLifetime;          // size factor over 0..1 of life; no keys: 1
  ParticleBlend blend = ParticleBlend::Alpha;
  int randomSeed = 0;         // 0: seeded from the object's identity

  // --- control ---
  // Starts emitting from the start of a cycle unless already playing; particles still alive stay.
  void Play(bool withChildren = true);
  // Stops emitting; live particles play out (or vanish with `clear`).
  void Stop(bool withChildren = true, bool clear = false);
  // Removes every live particle.
  void Clear(bool withChildren = true);
  // Emits `count` particles now, as the shape would.
  void Emit(int count);
  // Still emitting or holding live particles (this one, or a child system with `withChildren`).
  bool IsAlive(bool withChildren = true) const;
  bool isPlaying() const { return _run.playing; }
  bool isEmitting() const { return _run.emitting; }
  // Seconds into the current cycle.
  float time() const { return _run.time; }
  int particleCount() const { return static_cast<int>(_run.particles.size()); }

  // Copies up to out.size() live particles into `out`; returns how many.
  int GetParticles(std::span<Particle> out) const;
  // Replaces the live particles with `in` (those with no remaining lifetime are dropped, and at
  // most maxParticles are kept).
  void SetParticles(std::span<const Particle> in);

  // Advances emission and particles by `gameSeconds`; the particle phase calls it.
  void Simulate(float gameSeconds);

  // --- drawing ---
  Rgba CurrentColor(const Particle& p) const;
  float CurrentSize(const Particle& p) const;
  Vec3 WorldPosition(const Particle& p) const;
  // Appends four corners per particle, facing a camera with the given world axes; the quad of
  // particle i is corners 4i .. 4i+3, drawn as triangles (0, 1, 2) and (0, 2, 3).
  void AppendQuads(Vec3 cameraRight, Vec3 cameraUp, std::vector<ParticleQuadVertex>& out) const;
  // Appends one camera-facing quad per live particle (world centre, current size and colour), as
  // the renderer draws them.
  void AppendBillboards(std::vector<Billboard>& out) const;

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class ParticleSimulation;
  // Run-time state; a copy of the system starts from a fresh one.
  struct Run {
    Run() = default;
    Run(const Run&) {}
    Run& operator=(const Run&) { return *this; }
    std::vector<Particle> particles;
    Random random;
    float time = 0;
    float emitDebt = 0;  // fractional particles owed by the rate
    bool playing = false;
    bool emitting = false;
    bool seeded = false;
    int simIndex = -1;
  };
  template <class F>
  void ForEachChild(F&& f) const;
  void EmitOne();
  void Burst(float from, float to, bool inclusiveEnd);
  void Age(float dt);

  Run _run;
};

}  // namespace game
