#pragma once
// AnimationCurve: a keyframed float curve with cubic Hermite segments. Keys carry a time, a value
// and in/out tangents (value per unit of time); outside the first and last key the curve is
// constant. Authored as {"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 1}, ...]}.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/core/fields.h"

namespace game {

// One key of a curve.
struct Keyframe {
  float time = 0;        // position on the curve's axis (seconds, or a 0..1 progress)
  float value = 0;       // curve value at `time`
  float inTangent = 0;   // slope arriving at the key, value per unit of time
  float outTangent = 0;  // slope leaving the key, value per unit of time

  void Fields(FieldVisitor& v) {
    v("time", time);
    v("value", value);
    v("inTangent", inTangent);
    v("outTangent", outTangent);
  }
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  // A straight line from (t0, v0) to (t1, v1), constant outside.
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // The same value everywhere.
  static AnimationCurve Constant(float value);
  // Smooth start and stop from (t0, v0) to (t1, v1) (zero tangents at both ends).
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

  // The value at `t`; 0 for a curve without keys. Keys must be in time order (Sort() after edits).
  float Evaluate(float t) const;
  // Orders the keys by time (stable, so equal times keep their order: a step).
  void Sort();

  std::vector<Keyframe> keys;  // in time order

  // Reads {"keys": [...]} or a bare array of keys. On a malformed text writes a message naming the
  // JSON pointer into `error` (if given) and returns false, leaving the curve empty.
  bool FromJson(const nlohmann::json& j, std::string* error = nullptr);
  nlohmann::json ToJson() const;

  void Fields(FieldVisitor& v) { v("keys", keys); }
};

}  // namespace game
