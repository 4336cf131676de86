/*
 * Rotation, interpolation and stepping helpers over GLM. Euler and EulerAngles rely on the same
 * order, yaw * pitch * roll, and must change together. The interpolations clamp t through Clamp01,
 * and RotateTowards is built from Angle and Slerp.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace game::math {

// The axis may have any length but zero, which would normalise to NaN.
Quat AngleAxis(float degrees, Vec3 axis) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

Quat Euler(Vec3 d) {
  // Applied to a vector: roll about Z first, then pitch about X, then yaw about Y.
  return AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward);
}

Vec3 EulerAngles(Quat q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // For R = Ry * Rx * Rz: m[2][1] = -sin(x) (column 2, row 1).
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  // Rounding can push the sine slightly past 1, where asin gives NaN, hence the clamp above.
  float x = std::asin(sx);
  float y, z;
  // Below about 89.2 degrees of pitch, cos(x) is a common factor of both atan2 arguments and
  // cancels out. Nearer to 90 it vanishes and yaw and roll can't be told apart.
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold the roll into the yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  auto wrap = [](float rad) {
    // Brings the angle into 0..360: a pitch of -30 comes back as 330.
    float deg = glm::degrees(rad);
    deg = std::fmod(deg, 360.0f);
    if (deg < 0) deg += 360.0f;
    return deg;
  };
  return {wrap(x), wrap(y), wrap(z)};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  if (glm::dot(forward, forward) < 1e-12f) return Identity();
  const Vec3 z = glm::normalize(forward);
  // The order of the operands sets the handedness: up +Y and forward +Z give right +X.
  Vec3 x = glm::cross(up, z);
  if (glm::dot(x, x) < 1e-12f) {
    // Forward parallel to up: pick any right axis perpendicular to forward.
    x = glm::cross(std::abs(z.y) < 0.9f ? kUp : kForward, z);
  }
  x = glm::normalize(x);
  const Vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Quat Lerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  // b and -b are the same rotation; the flip takes the shorter way round.
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                             a.z + (b.z - a.z) * t));
}

Quat Slerp(Quat a, Quat b, float t) { return glm::normalize(glm::slerp(a, b, Clamp01(t))); }

Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
Rgba Lerp(const Rgba& a, const Rgba& b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
  const Vec3 d = target - current;
  const float len = glm::length(d);
  // The length test also keeps the division below from dividing by zero.
  if (len <= maxDelta || len < 1e-9f) return target;
  return current + d / len * maxDelta;
}

float MoveTowards(float current, float target, float maxDelta) {
  // With a step of 3, 0 towards 10 gives 3, while 9 lands exactly on 10.
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float Distance(Vec3 a, Vec3 b) { return glm::length(a - b); }

float Angle(Quat a, Quat b) {
  // The dot product is the cosine of half the angle: 90 degrees apart gives about 0.707, whose
  // acos is 45, doubled below. The absolute value treats q and -q as equal.
  const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return glm::degrees(2.0f * std::acos(d));
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle < 1e-4f) return to;
  // Rotations 90 degrees apart with a limit of 30 give t = 1/3.
  return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Vec3 Normalized(Vec3 v) {
  const float len = glm::length(v);
  return len < 1e-9f ? Vec3(0) : v / len;
}

}  // namespace game::math
