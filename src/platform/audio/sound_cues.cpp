#include "platform/audio/sound_cues.h"

#include "platform/scene/game_object.h"

namespace game {

void SoundCues::Fields(FieldVisitor& v) {
  v("onEnable", onEnable);
  v("volume", volume);
  v("cues", cues);
}

// Names become ids once, when the object wakes (or when code changed the fields since), so a play
// looks up nothing but the cue's name.
void SoundCues::Resolve() {
  if (!_audio) {
    World* w = world();
    if (!w) return;
    _audio = &w->GetService<Audio>();
  }
  if (!_onEnableId && onEnable) _onEnableId = _audio->Find(*onEnable);
  if (_ids.size() == cues.size()) return;
  _ids.clear();
  for (const SoundCue& c : cues) _ids.push_back(c.sound ? _audio->Find(*c.sound) : SoundId{});
}

void SoundCues::Awake() { Resolve(); }

void SoundCues::OnEnable() { _enablePending = true; }

void SoundCues::OnDisable() { _enablePending = false; }

// Played after the frame's updates rather than at once: a copy switched off again in the same
// frame (a pool filling up) makes no sound.
void SoundCues::LateUpdate() {
  if (!_enablePending) return;
  _enablePending = false;
  Resolve();
  if (_audio && _onEnableId) _audio->Play(_onEnableId, volume);
}

bool SoundCues::HasCue(std::string_view cue) const {
  for (const SoundCue& c : cues)
    if (c.name == cue) return true;
  return false;
}

SoundVoice SoundCues::Play(std::string_view cue, float volumeScale, float pitchScale, float delaySeconds) {
  Resolve();
  if (!_audio) return {};
  for (std::size_t i = 0; i < cues.size() && i < _ids.size(); ++i)
    if (cues[i].name == cue)
      return _audio->Play(_ids[i], cues[i].volume * volume * volumeScale, cues[i].pitch * pitchScale, delaySeconds);
  return {};
}

SoundVoice SoundCues::Play(const GameObject& object, std::string_view cue, float volumeScale, float pitchScale,
                           float delaySeconds) {
  for (const GameObject* o = &object; o; o = o->parent())
    if (auto* c = o->GetComponent<SoundCues>(); c && c->HasCue(cue))
      return c->Play(cue, volumeScale, pitchScale, delaySeconds);
  World* w = object.world();
  if (!w) return {};
  Audio& audio = w->GetService<Audio>();
  return audio.Play(audio.Find(cue, false), volumeScale, pitchScale, delaySeconds);
}

}  // namespace game
