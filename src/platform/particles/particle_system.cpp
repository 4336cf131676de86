/*
 * Runs one particle effect: emission by rate and bursts, motion, ageing, and the colour and size
 * to draw. Enabling joins the world's simulation, which then calls Simulate with the frame's game
 * time; that ages the existing particles first and then emits new ones cycle by cycle. Emission by
 * rate, by burst or by direct call ends in EmitOne, under the same particle cap. The emitting flag
 * covers the cycle, while the playing flag lasts until the particles are gone too.
 */
#include "platform/particles/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/particles/particle_draw_source.h"
#include "platform/particles/particle_simulation.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {
namespace {

constexpr float kMinDuration = 0.01f;
constexpr int kMaxParticlesCap = 100000;
const Vec3 kGravity{0, -9.81f, 0};

Rgba Mul(const Rgba& a, const Rgba& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

template <class F>
void WalkDescendants(const GameObject& o, F& f) {
  for (std::size_t i = 0; i < o.childCount(); ++i) {
    const GameObject& c = o.child(i);
    // An inactive child hides its whole subtree, even descendants that are active themselves.
    if (!c.activeSelf()) continue;
    for (std::size_t k = 0; k < c.componentCount(); ++k)
      if (auto* s = ComponentAs<ParticleSystem>(&c.componentAt(k))) f(*s);
    WalkDescendants(c, f);
  }
}

}  // namespace

Rgba ColorRange::Sample(Random& r) const {
  if (min == max) return min;
  return math::Lerp(min, max, r.Value());
}

// The walk already reaches every depth, so callers pass withChildren as false to the systems it
// visits; passing true would visit deeper ones repeatedly.
template <class F>
void ParticleSystem::ForEachChild(F&& f) const {
  WalkDescendants(gameObject(), f);
}

void ParticleSystem::Fields(FieldVisitor& v) {
  v("duration", duration);
  v("looping", looping);
  v("playOnEnable", playOnEnable);
  v("startLifetime", startLifetime);
  v("startSpeed", startSpeed);
  v("startSize", startSize);
  v("startColor", startColor);
  v("gravityModifier", gravityModifier);
  v("simulationSpace", simulationSpace);
  v("maxParticles", maxParticles);
  v("rateOverTime", rateOverTime);
  v("bursts", bursts);
  v("shape", shape);
  v("shapeRadius", shapeRadius);
  v("coneAngle", coneAngle);
  v("colorOverLifetime", colorOverLifetime);
  v("sizeOverLifetime", sizeOverLifetime);
  v("blend", blend);
  v("randomSeed", randomSeed);
}

void ParticleSystem::OnEnable() {
  if (World* w = world()) {
    w->GetService<ParticleSimulation>().Add(*this);
    // Asked for only so that the draw source exists; the result is not needed here.
    w->GetService<ParticleDrawSource>();
  }
  if (playOnEnable) Play(false);
}

void ParticleSystem::OnDisable() {
  if (World* w = world())
    if (auto* sim = w->FindService<ParticleSimulation>()) sim->Remove(*this);
  // An effect taken from a pool again starts clean.
  Stop(false, true);
}

void ParticleSystem::Play(bool withChildren) {
  // A system that has stopped but still has particles is playing without emitting, so it restarts
  // its cycle here. One that is already emitting keeps its time and debt.
  if (!_run.playing || !_run.emitting) {
    // Seeded once per instance: a later Play continues the random sequence instead of repeating
    // it.
    if (!_run.seeded) {
      const auto seed = randomSeed != 0 ? static_cast<std::uint64_t>(randomSeed)
                                        : static_cast<std::uint64_t>(GetInstanceID()) * 0x9E3779B97F4A7C15ull + 1;
      _run.random.Seed(seed);
      _run.seeded = true;
    }
    const std::size_t cap = static_cast<std::size_t>(std::clamp(maxParticles, 0, kMaxParticlesCap));
    // Reserving up to the cap here means emission need not reallocate in the middle of a frame.
    if (_run.particles.capacity() < cap) _run.particles.reserve(cap);
    _run.playing = true;
    _run.emitting = true;
    _run.time = 0;
    _run.emitDebt = 0;
  }
  if (withChildren) ForEachChild([](ParticleSystem& s) { s.Play(false); });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  _run.emitting = false;
  if (clear) _run.particles.clear();
  // With particles left, playing stays true until Simulate sees the last one die.
  if (_run.particles.empty()) _run.playing = false;
  if (withChildren) ForEachChild([clear](ParticleSystem& s) { s.Stop(false, clear); });
}

void ParticleSystem::Clear(bool withChildren) {
  _run.particles.clear();
  if (!_run.emitting) _run.playing = false;
  if (withChildren) ForEachChild([](ParticleSystem& s) { s.Clear(false); });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
  if (_run.emitting || !_run.particles.empty()) return true;
  if (!withChildren) return false;
  bool alive = false;
  ForEachChild([&alive](ParticleSystem& s) { alive = alive || s.IsAlive(false); });
  return alive;
}

int ParticleSystem::GetParticles(std::span<Particle> out) const {
  const std::size_t n = std::min(out.size(), _run.particles.size());
  std::copy_n(_run.particles.begin(), n, out.begin());
  return static_cast<int>(n);
}

void ParticleSystem::SetParticles(std::span<const Particle> in) {
  _run.particles.clear();
  const std::size_t cap = static_cast<std::size_t>(std::clamp(maxParticles, 0, kMaxParticlesCap));
  for (const Particle& p : in) {
    if (_run.particles.size() >= cap) break;
    if (p.remainingLifetime > 0) _run.particles.push_back(p);
  }
  if (!_run.particles.empty()) _run.playing = true;
}

void ParticleSystem::EmitOne() {
  Random& r = _run.random;
  const float twoPi = 2 * std::numbers::pi_v<float>;
  const float phi = r.Range(0.0f, twoPi);
  Vec3 pos, dir;
  if (shape == ParticleShape::Sphere) {
    // A uniform z with a uniform angle around it gives directions spread evenly over the sphere.
    const float z = r.Range(-1.0f, 1.0f), s = std::sqrt(std::max(0.0f, 1 - z * z));
    dir = Vec3(s * std::cos(phi), s * std::sin(phi), z);
    // The cube root spreads positions evenly through the volume: a draw of 0.125 lands at half the
    // radius, which encloses an eighth of the sphere.
    pos = dir * (std::max(0.0f, shapeRadius) * std::cbrt(r.Value()));
  } else {
    // Particles leave the base disc and fan out: those at its rim travel at the cone's angle.
    const float radial = std::sqrt(r.Value());
    // The square root above does the same for the disc's area: a draw of 0.25 lands at half the
    // radius.
    const float rho = std::max(0.0f, shapeRadius) * radial;
    pos = Vec3(rho * std::cos(phi), rho * std::sin(phi), 0);
    // With a cone angle of 25, a particle born halfway to the rim tilts 12.5 degrees from the
    // axis. Without a base radius all start at one point, so a separate draw picks the tilt.
    const float theta = glm::radians(std::clamp(coneAngle, 0.0f, 90.0f)) * (shapeRadius > 0 ? radial : r.Value());
    dir = Vec3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
  }
  Particle p;
  const float speed = startSpeed.Sample(r);
  if (simulationSpace == SimulationSpace::World) {
    // World-space particles use the transform only at birth, so moving the object later does not
    // drag them along.
    p.position = transform().TransformPoint(pos);
    p.velocity = transform().TransformDirection(dir) * speed;
  } else {
    p.position = pos;
    p.velocity = dir * speed;
  }
  // The floor of a millisecond keeps a zero lifetime range from producing a particle that is
  // already dead.
  p.startLifetime = std::max(1e-3f, startLifetime.Sample(r));
  p.remainingLifetime = p.startLifetime;
  p.size = startSize.Sample(r);
  p.color = startColor.Sample(r);
  _run.particles.push_back(p);
}

void ParticleSystem::Emit(int count) {
  const std::size_t cap = static_cast<std::size_t>(std::clamp(maxParticles, 0, kMaxParticlesCap));
  for (int i = 0; i < count && _run.particles.size() < cap; ++i) EmitOne();
  // A direct Emit on a stopped system marks it playing without starting its cycle.
  if (!_run.particles.empty()) _run.playing = true;
}

void ParticleSystem::Burst(float from, float to, bool inclusiveEnd) {
  // The window excludes its end so that a burst on a frame boundary fires once: at 0.5 it is
  // skipped by 0.4 to 0.5 and taken by 0.5 to 0.6. The last window of a cycle includes its end, as
  // no later window would cover it.
  for (const ParticleBurst& b : bursts)
    if (b.time >= from && (b.time < to || (inclusiveEnd && b.time == to))) Emit(b.count);
}

void ParticleSystem::Age(float dt) {
  Vec3 g = kGravity * gravityModifier;
  // Gravity is a world direction; turning it into local space keeps particles falling downwards in
  // the world when the object is rotated.
  if (simulationSpace == SimulationSpace::Local && gravityModifier != 0) g = transform().InverseTransformDirection(g);
  auto& ps = _run.particles;
  for (std::size_t i = 0; i < ps.size();) {
    Particle& p = ps[i];
    p.remainingLifetime -= dt;
    if (p.remainingLifetime <= 0) {
      // The last particle fills the gap, so removal is cheap but order is not kept. The index
      // stays put because the particle moved in has not been aged yet.
      p = ps.back();
      ps.pop_back();
      continue;
    }
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    ++i;
  }
}

void ParticleSystem::Simulate(float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return;  // NaN too: no particle ages or is born by it
  // Ageing comes before emission, so particles born in this call keep their full lifetime until
  // the next one.
  Age(dt);
  if (_run.emitting) {
    const float length = std::max(duration, kMinDuration);
    float from = _run.time, to = _run.time + dt;
    for (int cycles = 0; _run.emitting; ++cycles) {
      const float end = std::min(to, length);
      // The fraction carries over between frames: at 10 per second and 60 frames per second each
      // frame adds about 0.167, giving roughly one particle every six frames.
      _run.emitDebt += std::max(0.0f, rateOverTime) * (end - from);
      // Never more than the cap at once, and never a float beyond an int's range.
      const int n = static_cast<int>(std::min(_run.emitDebt, static_cast<float>(kMaxParticlesCap)));
      _run.emitDebt -= static_cast<float>(n);
      Emit(n);
      Burst(from, end, to >= length);
      if (to < length) {
        _run.time = to;
        break;
      }
      if (!looping) {
        _run.emitting = false;
        _run.time = length;
        break;
      }
      // With a duration of 1, a step of 0.3 from time 0.9 first covers 0.9 to 1, then wraps to
      // cover 0 to 0.2 of the next cycle.
      to -= length;
      from = 0;
      // A frame spanning many short cycles emits a few of them, not a flood.
      if (cycles >= 4) to = std::fmod(to, length);
    }
  }
  if (!_run.emitting && _run.particles.empty()) _run.playing = false;
}

Rgba ParticleSystem::CurrentColor(const Particle& p) const {
  if (colorOverLifetime.empty()) return p.color;
  // Fraction of life used: born with 2 seconds and 0.5 left gives 0.75. The lower bound avoids
  // dividing by zero, since SetParticles accepts any start lifetime.
  const float t = math::Clamp01(1 - p.remainingLifetime / std::max(p.startLifetime, 1e-6f));
  const auto& keys = colorOverLifetime;
  if (t <= keys.front().time) return Mul(p.color, keys.front().color);
  // The first key at or after t closes the segment, which relies on keys being in time order. For
  // t = 0.75 between keys at 0.5 and 1, s is 0.5. Past the last key its colour holds.
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const float span = keys[i].time - keys[i - 1].time;
      const float s = span > 0 ? (t - keys[i - 1].time) / span : 1.0f;
      return Mul(p.color, math::Lerp(keys[i - 1].color, keys[i].color, s));
    }
  }
  return Mul(p.color, keys.back().color);
}

float ParticleSystem::CurrentSize(const Particle& p) const {
  if (sizeOverLifetime.keys.empty()) return p.size;
  const float t = math::Clamp01(1 - p.remainingLifetime / std::max(p.startLifetime, 1e-6f));
  return p.size * sizeOverLifetime.Evaluate(t);
}

Vec3 ParticleSystem::WorldPosition(const Particle& p) const {
  return simulationSpace == SimulationSpace::World ? p.position : transform().TransformPoint(p.position);
}

void ParticleSystem::AppendQuads(Vec3 cameraRight, Vec3 cameraUp, std::vector<ParticleQuadVertex>& out) const {
  for (const Particle& p : _run.particles) {
    const Vec3 c = WorldPosition(p);
    // Half the size, because corners are offset both ways from the centre.
    const float h = CurrentSize(p) * 0.5f;
    const Vec3 r = cameraRight * h, u = cameraUp * h;
    const Rgba col = CurrentColor(p);
    out.push_back({c - r - u, {0, 0}, col});
    out.push_back({c + r - u, {1, 0}, col});
    out.push_back({c + r + u, {1, 1}, col});
    out.push_back({c - r + u, {0, 1}, col});
  }
}

void ParticleSystem::AppendBillboards(std::vector<Billboard>& out) const {
  for (const Particle& p : _run.particles) {
    const float size = CurrentSize(p);
    Billboard b;
    b.center = WorldPosition(p);
    b.size = Vec2(size, size);
    b.color = CurrentColor(p);
    out.push_back(b);
  }
}

}  // namespace game
