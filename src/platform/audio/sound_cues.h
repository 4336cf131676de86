#pragma once
// SoundCues: the sounds an object makes, named in its template, so a new enemy or effect needs no
// code for its sound:
//
//   {"type": "SoundCues", "onEnable": "sound:WaterSplash",
//    "cues": [{"name": "Death", "sound": "sound:EnemyDeath"}, {"name": "Hurt", "sound": "sound:PlayerHurt",
//              "volume": 0.8, "pitch": 1.1}]}
//
// `onEnable` plays each time the object becomes active and is still active at the end of that
// frame's updates, so an effect handed out again by a pool plays again, while a pool's copy made
// active and switched off at once while the pool fills stays silent.
//
// Game code names the event, not the sound: SoundCues::Play(object, "Death") plays the cue of the
// nearest SoundCues naming it on the object or its parents; when none does, the sound named like
// the cue plays, if there is one ("Win" plays sound:Win), so screens and managers need no
// component; otherwise nothing plays (an object without sounds is not a fault).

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
  void OnDisable() override;
  void LateUpdate() override;

  // Plays the cue named `cue` at its volume × `volumeScale` and its pitch × `pitchScale`, after
  // `delaySeconds`; none when this object has no such cue or nothing plays.
  SoundVoice Play(std::string_view cue, float volumeScale = 1, float pitchScale = 1, float delaySeconds = 0);
  bool HasCue(std::string_view cue) const;
  // The same on the nearest SoundCues of `object` or its parents naming `cue`, else the sound
  // named `cue` (see above).
  static SoundVoice Play(const GameObject& object, std::string_view cue, float volumeScale = 1, float pitchScale = 1,
                         float delaySeconds = 0);

 private:
  void Resolve();

  Audio* _audio = nullptr;
  bool _enablePending = false;
  SoundId _onEnableId;
  std::vector<SoundId> _ids;  // one per cue
};

}  // namespace game
