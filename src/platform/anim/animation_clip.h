#pragma once
// AnimationClip: keyframed local rotations and positions of named bones over a length of time,
// with named events at times. Loaded from assets/clips/*.json:
//
//   { "length": 0.8, "loop": false,
//     "tracks": [ { "bone": "UpperArm.R",
//                   "rotation": [ {"time": 0, "euler": [0, 0, 0]}, {"time": 0.3, "euler": [-120, 0, 0]} ],
//                   "position": [ {"time": 0, "value": [0, 0.95, 0]} ] } ],
//     "events": [ {"time": 0.35, "name": "AttackMelee"}, {"time": 0.8, "name": "OffCD"} ] }
//
// Positions are interpolated linearly, rotations by normalised lerp along the shorter arc.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace game {

struct PositionKey {
  float time = 0;  // seconds from the clip's start
  Vec3 value{0, 0, 0};
};

struct RotationKey {
  float time = 0;  // seconds from the clip's start
  Quat value{1, 0, 0, 0};
};

// The keys of one bone; a bone without position (or rotation) keys keeps its own.
struct BoneTrack {
  std::string bone;  // name of the bone object below the animator
  std::vector<PositionKey> position;
  std::vector<RotationKey> rotation;
};

// A named event raised when the play head reaches `time`.
struct AnimationEvent {
  float time = 0;  // seconds from the clip's start, within 0..length
  std::string name;
};

// Where a clip text is wrong: a JSON pointer into it and what was expected there.
struct ClipError {
  std::string pointer;
  std::string message;
};

class AnimationClip {
 public:
  std::string name;
  float length = 1;   // seconds; at least kMinLength
  bool loop = false;  // wraps at the end; otherwise holds the last pose
  std::vector<BoneTrack> tracks;
  std::vector<AnimationEvent> events;  // in time order

  static constexpr float kMinLength = 1.0f / 1000.0f;

  // The local position of a track at `t` seconds (clamped to the keys); null when not animated.
  bool SamplePosition(const BoneTrack& track, float t, Vec3& out) const;
  bool SampleRotation(const BoneTrack& track, float t, Quat& out) const;

  // Orders keys and events by time and clamps event times into 0..length; call after edits.
  void Normalize();

  // Parses a clip; on a malformed text returns none and says where in `error`. Unknown members
  // are ignored. Works on nlohmann::json and the content loader's ordered_json alike.
  template <class JsonT>
  static std::optional<AnimationClip> FromJson(const JsonT& j, std::string name, ClipError* error) {
    return Parse(nlohmann::json(j), std::move(name), error);
  }
  // Reads one clip file; its name is the file's stem unless the text names it. The error text is
  // "file#pointer: what was expected".
  static std::optional<AnimationClip> LoadFile(const std::string& path, std::string* error);

 private:
  static std::optional<AnimationClip> Parse(const nlohmann::json& j, std::string name, ClipError* error);
};

}  // namespace game
