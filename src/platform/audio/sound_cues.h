#pragma once
// SoundCues: the sounds an object makes, named in its template, so a new enemy or effect needs no
// code for its sound:
//
//   {"type": "SoundCues", "onEnable": "sound:WaterSplash",
//    "cues": [{"name": "Death", "sound": "sound:EnemyDeath"}, {"name": "Hurt", "sound": "sound:PlayerHurt",
//              "volume": 0.8, "pitch": 1.1}]}
//
// `onEnable` plays each time the object becomes active, so an effect handed out again by a pool
// plays again. Game code names the event, not the sound: SoundCues::Play(object, "Death") plays
// the cue of the nearest SoundCues on the object or its parents, and does nothing when there is
// none (an object without sounds is not a fault).

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/scene/behaviour.h"

namespace game {

// One named sound of an object.
struct SoundCue {
  std::string name;       // the event: "Death", "Hit", "Throw"
  AssetRef<Sound> sound;  // "sound:Name"
  float volume = 1;       // 0 … 1
  float pitch = 1;        // 1: as made

  void Fields(FieldVisitor& v) {
    v("name", name);
    v("sound", sound);
    v("volume", volume);
    v("pitch", pitch);
  }
};

class SoundCues : public Behaviour {
 public:
  AssetRef<Sound> onEnable;  // played whenever the object becomes active; none: nothing
  float volume = 1;          // of every sound of this object, 0 … 1
  std::vector<SoundCue> cues;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;

  // Plays the cue named `cue` at its volume × `volumeScale` and its pitch × `pitchScale`; none when
  // this object has no such cue or nothing plays.
  SoundVoice Play(std::string_view cue, float volumeScale = 1, float pitchScale = 1);
  bool HasCue(std::string_view cue) const;
  // The same on the nearest SoundCues of `object` or its parents.
  static SoundVoice Play(const GameObject& object, std::string_view cue, float volumeScale = 1, float pitchScale = 1);

 private:
  void Resolve();

  Audio* _audio = nullptr;
  SoundId _onEnableId;
  std::vector<SoundId> _ids;  // one per cue
};

}  // namespace game
