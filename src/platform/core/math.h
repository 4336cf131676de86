#pragma once
// Shared value types and the math helpers of the game, over GLM.
// Conventions: left-handed, +Y up, +X right, +Z forward. An object's forward is its rotation
// applied to (0, 0, 1). Euler angles are degrees, applied roll (Z), then pitch (X), then yaw (Y).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace game {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// A colour of four floats in 0..1.
struct Rgba {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

namespace math {

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

inline Quat Identity() { return Quat(1, 0, 0, 0); }

// Rotation from Euler angles in degrees (z applied first, then x, then y).
Quat Euler(Vec3 degrees);
inline Quat Euler(float x, float y, float z) { return Euler(Vec3(x, y, z)); }
// Euler angles in degrees (each in 0..360) of a rotation, inverse of Euler().
Vec3 EulerAngles(Quat q);
// Rotation that turns +Z onto `forward` and keeps +Y as close to `up` as possible.
// A zero forward gives the identity.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);
// Rotation of `degrees` about `axis`.
Quat AngleAxis(float degrees, Vec3 axis);

// Normalised lerp of rotations; t is clamped to 0..1.
Quat Lerp(Quat a, Quat b, float t);
// Spherical lerp of rotations; t is clamped to 0..1.
Quat Slerp(Quat a, Quat b, float t);
// Linear interpolation of vectors; t is clamped to 0..1.
Vec3 Lerp(Vec3 a, Vec3 b, float t);
float Lerp(float a, float b, float t);
Rgba Lerp(const Rgba& a, const Rgba& b, float t);
// Moves `current` towards `target` by at most `maxDelta`, never past it.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);
float MoveTowards(float current, float target, float maxDelta);
float Distance(Vec3 a, Vec3 b);
// Angle in degrees between two rotations.
float Angle(Quat a, Quat b);
// Rotates `from` towards `to` by at most `maxDegrees`.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);
float Clamp01(float v);
// Normalised copy, or zero for a (near) zero vector.
Vec3 Normalized(Vec3 v);

}  // namespace math
}  // namespace game
