/*
 * Evaluates keyframed curves and converts them to and from JSON. The constructors and FromJson
 * sort the keys, because Evaluate finds its segment by binary search; code that edits `keys`
 * directly has to call Sort itself before evaluating.
 */
#include "platform/core/animation_curve.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace game {

AnimationCurve::AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) { Sort(); }

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Two keys at the same time would divide by zero; the slope is then 0 and the curve is a step.
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

// One key is enough, since Evaluate returns the end values outside the keys.
AnimationCurve AnimationCurve::Constant(float value) { return AnimationCurve({{0, value, 0, 0}}); }

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

void AnimationCurve::Sort() {
  std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

float AnimationCurve::Evaluate(float t) const {
  if (keys.empty()) return 0;
  if (!(t > keys.front().time)) return keys.front().value;  // also catches NaN
  // Past this test t lies strictly between the first and last times, so the search below finds a
  // key that has a predecessor.
  if (t >= keys.back().time) return keys.back().value;
  // First key strictly after t; the segment is [it - 1, it].
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Keyframe& k) { return x < k.time; });
  const Keyframe& a = *(it - 1);
  const Keyframe& b = *it;
  const float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  // An infinite tangent on either side is a step: hold the left value.
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
  const float s = (t - a.time) / dt;
  // Cubic Hermite weights. Tangents are slopes per unit of time while s runs from 0 to 1, hence
  // the factor dt. EaseInOut(0, 0, 1, 1) at 0.25 has h01 = 0.15625, which is the result.
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

bool AnimationCurve::FromJson(const nlohmann::json& j, std::string* error) {
  keys.clear();
  // Clears the keys again, so that a bad key late in the list does not leave the earlier ones
  // behind.
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    keys.clear();
    return false;
  };
  const nlohmann::json* list = &j;
  // Prefix of the pointers in messages: "/keys/2/time" for the object form, "/2/time" for a bare
  // array.
  std::string base;
  if (j.is_object()) {
    if (!j.contains("keys")) return fail("/keys: missing, expected an array of keys");
    list = &j["keys"];
    base = "/keys";
  }
  if (!list->is_array()) return fail(base + ": expected an array of keys");
  for (std::size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& k = (*list)[i];
    const std::string at = base + "/" + std::to_string(i);
    if (!k.is_object()) return fail(at + ": expected an object with time and value");
    Keyframe key;
    for (auto [name, field] : {std::pair{"time", &key.time}, std::pair{"value", &key.value},
                               std::pair{"inTangent", &key.inTangent}, std::pair{"outTangent", &key.outTangent}}) {
      if (!k.contains(name)) {
        if (std::string_view(name) == "time" || std::string_view(name) == "value")
          return fail(at + "/" + name + ": missing, expected a number");
        // Tangents are optional and keep the Keyframe default of 0.
        continue;
      }
      if (!k[name].is_number()) return fail(at + "/" + name + ": expected a number");
      // 1e39 is a finite double but an infinite float.
      const float value = static_cast<float>(k[name].get<double>());
      if (!std::isfinite(value))
        return fail(at + "/" + name + ": expected a finite number within ±3.4e38, got the number " + k[name].dump());
      *field = value;
    }
    keys.push_back(key);
  }
  Sort();
  return true;
}

// Writes the object form with all four fields of each key, which FromJson accepts.
nlohmann::json AnimationCurve::ToJson() const {
  nlohmann::json list = nlohmann::json::array();
  for (const Keyframe& k : keys)
    list.push_back({{"time", k.time}, {"value", k.value}, {"inTangent", k.inTangent}, {"outTangent", k.outTangent}});
  return {{"keys", list}};
}

}  // namespace game
