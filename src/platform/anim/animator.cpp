#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animation_system.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/anim/skinned_mesh_source.h"
#include "platform/core/log.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {
namespace {

Transform* FindBone(Transform& t, std::string_view name) {
  if (t.gameObject().name() == name) return &t;
  for (int i = 0; i < t.childCount(); ++i)
    if (Transform* found = FindBone(t.GetChild(i), name)) return found;
  return nullptr;
}

const std::string kNone;

// True when objects below `o` (not `o` itself) hold nothing but meshes: nothing there reads or
// reports where the bones are.
bool OnlyMeshesBelow(const GameObject& o) {
  for (std::size_t i = 0; i < o.childCount(); ++i) {
    const GameObject& child = o.child(i);
    for (std::size_t k = 1; k < child.componentCount(); ++k) {
      Component* c = &child.componentAt(k);
      if (!ComponentAs<MeshFilter>(c) && !ComponentAs<MeshRenderer>(c) && !ComponentAs<SkinnedMeshRenderer>(c))
        return false;
    }
    if (!OnlyMeshesBelow(child)) return false;
  }
  return true;
}

// True when an event may be raised, or the state may end, within `step` seconds from `from`:
// generous, as posing first is always right.
bool SomethingHappensWithin(const AnimationClip& clip, float from, float step, float length) {
  if (from + step >= length) return !clip.loop || !clip.events.empty();
  for (const AnimationEvent& e : clip.events)
    if (e.time >= from && e.time <= from + step) return true;
  return false;
}

}  // namespace

Animator::Animator(const Animator& other)
    : Behaviour(other),
      states(other.states),
      defaultState(other.defaultState),
      speed(other.speed),
      _state(other._state),
      _time(other._time),
      _finished(other._finished) {}

int Animator::FindState(std::string_view name) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

const std::string& Animator::currentState() const {
  return _state >= 0 && _state < static_cast<int>(states.size()) ? states[static_cast<std::size_t>(_state)].name
                                                                    : kNone;
}

void Animator::Play(std::string_view state) {
  const int index = FindState(state);
  if (index < 0) {
    Log::Error(fmt::format("Animator on '{}': no state \"{}\"; nothing played", gameObject().Path(), state), this);
    return;
  }
  Enter(index);
}

void Animator::Enter(int stateIndex) {
  ApplyDeferredPose();  // bones the new state does not key keep the old state's pose
  _state = stateIndex;
  _time = 0;
  _finished = false;
  ++_playCount;
  ApplyPose();
}

void Animator::OnEnable() {
  if (World* w = world()) w->GetService<AnimationSystem>().Add(*this);
  if (_state < 0 && !defaultState.empty()) Play(defaultState);
}

void Animator::OnDisable() {
  if (World* w = world())
    if (auto* system = w->FindService<AnimationSystem>()) system->Remove(*this);
  ApplyDeferredPose();  // an inactive character keeps the pose it stopped in
  // A re-enabled animator starts over from its default state, as a fresh copy would.
  _state = -1;
  _time = 0;
  _finished = false;
}

const std::vector<Ref<Transform>>& Animator::Bindings(int stateIndex) {
  const auto i = static_cast<std::size_t>(stateIndex);
  if (_bindings.size() < states.size()) {
    _bindings.resize(states.size());
    _boundClips.resize(states.size(), nullptr);
  }
  const AnimationClip* clip = states[i].clip.get();
  if (_boundClips[i] != clip || _bindings[i].size() != (clip ? clip->tracks.size() : 0)) {
    _bindings[i].clear();
    if (clip)
      for (const BoneTrack& track : clip->tracks) _bindings[i].emplace_back(FindBone(transform(), track.bone));
    _boundClips[i] = clip;
  }
  return _bindings[i];
}

void Animator::ApplyPose() {
  if (_state < 0 || _state >= static_cast<int>(states.size())) return;
  const AnimationClip* clip = states[static_cast<std::size_t>(_state)].clip.get();
  if (!clip) return;
  const auto& bones = Bindings(_state);
  _poseDeferred = false;
  for (std::size_t i = 0; i < clip->tracks.size(); ++i) {
    Transform* bone = bones[i].get();
    if (!bone) continue;
    const BoneTrack& track = clip->tracks[i];
    Vec3 p;
    Quat q;
    const bool hasP = clip->SamplePosition(track, _time, p);
    const bool hasQ = clip->SampleRotation(track, _time, q);
    if (hasP && hasQ)
      bone->SetLocalPositionAndRotation(p, q);
    else if (hasP)
      bone->SetLocalPosition(p);
    else if (hasQ)
      bone->SetLocalRotation(q);
  }
}

void Animator::Deliver(const AnimationEvent& e) {
  GameObject& self = gameObject();
  bool handled = false;
  // By index: a handler may add components to the object.
  for (std::size_t i = 0; i < self.componentCount() && isActiveAndEnabled(); ++i) {
    auto* b = ComponentAs<Behaviour>(&self.componentAt(i));
    if (b && b != this && b->isActiveAndEnabled() && b->OnAnimationEvent(e.name)) handled = true;
  }
  if (!handled && std::find(_reportedEvents.begin(), _reportedEvents.end(), e.name) == _reportedEvents.end()) {
    _reportedEvents.push_back(e.name);
    Log::Error(fmt::format("Animator on '{}': no behaviour handles the animation event \"{}\" of state \"{}\"",
                           self.Path(), e.name, currentState()),
               this);
  }
}

bool Animator::RaiseEvents(const AnimationClip& clip, float lo, float hi, bool inclusiveEnd) {
  const int play = _playCount;
  for (const AnimationEvent& e : clip.events) {
    if (e.time < lo) continue;
    if (e.time > hi || (e.time == hi && !inclusiveEnd)) break;
    Deliver(e);
    if (_playCount != play || !isActiveAndEnabled()) return false;
  }
  return true;
}

void Animator::Advance(float gameSeconds) {
  if (_state < 0 || _state >= static_cast<int>(states.size()) || _finished) return;
  const AnimatorState& state = states[static_cast<std::size_t>(_state)];
  const AnimationClip* clip = state.clip.get();
  if (!clip) return;
  const float step = std::max(0.0f, gameSeconds * speed * state.speed);
  if (!std::isfinite(step)) return;  // an infinite step would leave no time on the clip: hold the pose
  const float length = std::max(clip->length, AnimationClip::kMinLength);
  // Handlers of the events, and the state that follows, see the bones as they were at the end of
  // the last frame.
  if (_poseDeferred && SomethingHappensWithin(*clip, _time, step, length)) ApplyPose();
  float end = _time + step;
  if (clip->loop) {
    // A very long frame wraps a short clip a few times at most; events of skipped cycles are not
    // worth raising in a burst.
    for (int wraps = 0; end >= length && wraps < 4; ++wraps) {
      if (!RaiseEvents(*clip, _time, length, true)) return;
      _time = 0;
      end -= length;
    }
    end = std::fmod(end, length);
    if (!RaiseEvents(*clip, _time, end, false)) return;
    _time = end;
  } else if (end >= length) {
    // The events at the very end come before the state moves on.
    if (!RaiseEvents(*clip, _time, length, true)) return;
    _time = length;
    const int next = state.next.empty() ? -1 : FindState(state.next);
    if (!state.next.empty() && next < 0)
      Log::Error(fmt::format("Animator on '{}': state \"{}\" names a missing next state \"{}\"", gameObject().Path(),
                             state.name, state.next),
                 this);
    if (next >= 0) {
      Enter(next);
      return;
    }
    _finished = true;
  } else {
    if (!RaiseEvents(*clip, _time, end, false)) return;
    _time = end;
  }
  if (MayDeferPose())
    _poseDeferred = true;
  else
    ApplyPose();
}

bool Animator::MayDeferPose() {
  World* w = world();
  const auto* source = w ? w->FindService<SkinnedMeshSource>() : nullptr;
  if (!source) return false;
  if (!_belowChecked || gameObject().structureVersion() != _checkedStructure) CheckWhatHangsBelow();
  if (!_onlyMeshesBelow || _skins.empty()) return false;
  for (const Ref<SkinnedMeshRenderer>& skin : _skins) {
    const SkinnedMeshRenderer* r = skin.get();
    if (!r || !r->awayFromViewIn(w->time.frameCount - 1)) return false;
  }
  return true;
}

void Animator::CheckWhatHangsBelow() {
  _belowChecked = true;
  _checkedStructure = gameObject().structureVersion();
  _onlyMeshesBelow = OnlyMeshesBelow(gameObject());
  // A clip keying the animator's own object would move the behaviours beside it.
  for (const AnimatorState& state : states)
    if (const AnimationClip* clip = state.clip.get())
      for (const BoneTrack& track : clip->tracks)
        if (track.bone == gameObject().name()) _onlyMeshesBelow = false;
  _skins.clear();
  for (SkinnedMeshRenderer* r : gameObject().GetComponentsInChildren<SkinnedMeshRenderer>(true)) _skins.emplace_back(r);
}

}  // namespace game
