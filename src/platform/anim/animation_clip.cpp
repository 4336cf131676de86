/*
 * Turns clip JSON into sorted key and event lists and samples them at a given time. Loading goes
 * from file text to a JSON value to Parse, which stops at the first problem and ends by calling
 * Normalize. Sampling searches the keys by bisection and so depends on that order; code that edits
 * keys afterwards has to call Normalize again before it samples.
 */
#include "platform/anim/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/core/json_text.h"

namespace game {
namespace {

template <class Key>
const Key* Segment(const std::vector<Key>& keys, float t, float& s) {
  // Returns the left key of the segment holding t and the 0..1 position inside it; s = 0 and the
  // end key when t lies outside the keys.
  s = 0;
  if (!(t > keys.front().time)) return &keys.front();  // NaN too: it compares false with every key
  if (t >= keys.back().time) return &keys.back();
  // Finds the first key strictly later than t. The two returns above rule out both ends of the
  // list, so this key and the one before it exist.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Key& k) { return x < k.time; });
  const Key& a = *(it - 1);
  const float dt = it->time - a.time;
  s = dt > 0 ? (t - a.time) / dt : 1.0f;
  return &a;
}

// Carries the error target through the parse. Only the first failure is stored, and the target may
// be null when the caller wants no details. Fail returns false so that a reader can report and
// leave in one statement.
struct Reader {
  ClipError* error;
  bool ok = true;

  bool Fail(const std::string& at, const std::string& what) {
    if (ok && error) *error = {at, what};
    ok = false;
    return false;
  }
  // A missing optional number counts as success and leaves out at the value it had.
  bool Number(const nlohmann::json& j, const char* key, const std::string& at, float& out, bool required) {
    if (!j.contains(key)) return required ? Fail(at + "/" + key, "missing, expected a number") : true;
    return Finite(j[key], at + "/" + key, out);
  }
  // A number a float holds: 1e39 is a finite double but an infinite float.
  bool Finite(const nlohmann::json& v, const std::string& at, float& out) {
    if (!v.is_number()) return Fail(at, "expected a number");
    const float f = static_cast<float>(v.get<double>());
    if (!std::isfinite(f)) return Fail(at, "expected a finite number within ±3.4e38, got the number " + v.dump());
    out = f;
    return true;
  }
  bool Vector(const nlohmann::json& j, const char* key, const std::string& at, Vec3& out) {
    if (!j.contains(key)) return Fail(at + "/" + key, "missing, expected [x, y, z]");
    const auto& v = j[key];
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
      return Fail(at + "/" + key, "expected [x, y, z]");
    // The types are known to be right here, so only the range can still fail, and the pointer then
    // names the component, such as "/value/1" for y. The components before it are already written
    // to out.
    for (int i = 0; i < 3; ++i)
      if (!Finite(v[static_cast<std::size_t>(i)], at + "/" + key + "/" + std::to_string(i), out[i])) return false;
    return true;
  }
};

// Appends keys in file order and leaves sorting to Normalize. Key times are not compared with the
// clip's length. After a failure the track may be half filled, and Parse drops it.
bool ReadTrack(Reader& r, const nlohmann::json& j, const std::string& at, BoneTrack& track) {
  if (!j.is_object()) return r.Fail(at, "expected an object with a bone name");
  if (!j.contains("bone") || !j["bone"].is_string() || j["bone"].get<std::string>().empty())
    return r.Fail(at + "/bone", "expected a bone name");
  track.bone = j["bone"].get<std::string>();
  if (j.contains("position")) {
    if (!j["position"].is_array()) return r.Fail(at + "/position", "expected an array of keys");
    for (std::size_t i = 0; i < j["position"].size(); ++i) {
      const auto& k = j["position"][i];
      const std::string kat = at + "/position/" + std::to_string(i);
      PositionKey key;
      if (!k.is_object()) return r.Fail(kat, "expected {\"time\", \"value\"}");
      if (!r.Number(k, "time", kat, key.time, true) || !r.Vector(k, "value", kat, key.value)) return false;
      track.position.push_back(key);
    }
  }
  if (j.contains("rotation")) {
    if (!j["rotation"].is_array()) return r.Fail(at + "/rotation", "expected an array of keys");
    for (std::size_t i = 0; i < j["rotation"].size(); ++i) {
      const auto& k = j["rotation"][i];
      const std::string kat = at + "/rotation/" + std::to_string(i);
      RotationKey key;
      Vec3 euler;
      if (!k.is_object()) return r.Fail(kat, "expected {\"time\", \"euler\"}");
      if (!r.Number(k, "time", kat, key.time, true) || !r.Vector(k, "euler", kat, euler)) return false;
      // Converted once at load, so sampling blends quaternions and does no trigonometry on Euler
      // angles.
      key.value = math::Euler(euler);
      track.rotation.push_back(key);
    }
  }
  return true;
}

}  // namespace

// Returns false with out untouched when the track has no position keys, which lets the caller keep
// the bone's own position.
bool AnimationClip::SamplePosition(const BoneTrack& track, float t, Vec3& out) const {
  if (track.position.empty()) return false;
  float s;
  const PositionKey* a = Segment(track.position, t, s);
  out = s > 0 ? glm::mix(a->value, (a + 1)->value, s) : a->value;
  return true;
}

bool AnimationClip::SampleRotation(const BoneTrack& track, float t, Quat& out) const {
  if (track.rotation.empty()) return false;
  float s;
  const RotationKey* a = Segment(track.rotation, t, s);
  out = s > 0 ? math::Lerp(a->value, (a + 1)->value, s) : a->value;
  return true;
}

void AnimationClip::Normalize() {
  // The length is raised first because the event clamp below needs an upper bound that is not
  // under 0.
  length = std::max(length, kMinLength);
  for (BoneTrack& t : tracks) {
    auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
    // The stable sort keeps keys of equal time in their given order, which allows a jump: with two
    // keys at 0.3, times just before blend towards the first, and 0.3 itself gives the second,
    // unless they open the track.
    std::stable_sort(t.position.begin(), t.position.end(), byTime);
    std::stable_sort(t.rotation.begin(), t.rotation.end(), byTime);
  }
  for (AnimationEvent& e : events) e.time = std::clamp(e.time, 0.0f, length);
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

std::optional<AnimationClip> AnimationClip::Parse(const nlohmann::json& j, std::string clipName, ClipError* error) {
  Reader r{error};
  AnimationClip clip;
  clip.name = std::move(clipName);
  if (!j.is_object()) {
    r.Fail("", "expected an object with length, tracks and events");
    return std::nullopt;
  }
  if (j.contains("name")) {
    // The comma discards Fail's result and returns an empty optional, a form used throughout this
    // function.
    if (!j["name"].is_string()) return r.Fail("/name", "expected a text"), std::nullopt;
    clip.name = j["name"].get<std::string>();
  }
  // Read before the events, whose times are checked against it.
  if (!r.Number(j, "length", "", clip.length, true)) return std::nullopt;
  // A length such as 0.0005 is refused here, whereas Normalize would raise it to kMinLength.
  if (!(clip.length >= kMinLength)) return r.Fail("/length", "expected a positive number of seconds"), std::nullopt;
  if (j.contains("loop")) {
    if (!j["loop"].is_boolean()) return r.Fail("/loop", "expected true or false"), std::nullopt;
    clip.loop = j["loop"].get<bool>();
  }
  if (j.contains("tracks")) {
    if (!j["tracks"].is_array()) return r.Fail("/tracks", "expected an array of tracks"), std::nullopt;
    for (std::size_t i = 0; i < j["tracks"].size(); ++i) {
      BoneTrack track;
      if (!ReadTrack(r, j["tracks"][i], "/tracks/" + std::to_string(i), track)) return std::nullopt;
      clip.tracks.push_back(std::move(track));
    }
  }
  if (j.contains("events")) {
    if (!j["events"].is_array()) return r.Fail("/events", "expected an array of events"), std::nullopt;
    for (std::size_t i = 0; i < j["events"].size(); ++i) {
      const auto& e = j["events"][i];
      const std::string at = "/events/" + std::to_string(i);
      AnimationEvent ev;
      if (!e.is_object()) return r.Fail(at, "expected {\"time\", \"name\"}"), std::nullopt;
      if (!r.Number(e, "time", at, ev.time, true)) return std::nullopt;
      if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty())
        return r.Fail(at + "/name", "expected an event name"), std::nullopt;
      // Both ends are allowed, so an event may sit exactly at the clip's length. Content outside
      // the range is an error, while Normalize clamps events that were moved by later edits.
      if (ev.time < 0 || ev.time > clip.length)
        return r.Fail(at + "/time", "expected a time within 0 .. length"), std::nullopt;
      ev.name = e["name"].get<std::string>();
      clip.events.push_back(std::move(ev));
    }
  }
  clip.Normalize();
  return clip;
}

std::optional<AnimationClip> AnimationClip::LoadFile(const std::string& path, std::string* error) {
  // Binary mode keeps line endings as they are, so the byte offset in a syntax error matches the
  // file.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot open the file";
    return std::nullopt;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  JsonTextError why;
  const auto j = ParseJsonText<nlohmann::json>(text, why);
  if (!j) {
    if (error)
      *error = path + ": " + why.message + (why.hasByte ? " at " + JsonTextPosition(text, why.byte) : std::string());
    return std::nullopt;
  }
  ClipError inner;
  // The stem of "clips/Swing.json" gives the name "Swing", which a "name" member in the text
  // overrides.
  auto clip = Parse(*j, std::filesystem::path(path).stem().string(), &inner);
  if (!clip && error) *error = path + "#" + inner.pointer + ": " + inner.message;
  return clip;
}

}  // namespace game
