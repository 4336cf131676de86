#pragma once
// Animator: plays named states, each a clip, on the bones below its object. Play(state) switches
// at once, from the state's start, without a blend. A non-looping state may name the state that
// follows when it ends; otherwise it holds its last pose. The animator advances in game time in the
// frame's animation phase (AnimationSystem) and raises its clips' events by name, once per play and
// in time order, to the enabled behaviours on its own object (Behaviour::OnAnimationEvent).
//
// A character no camera is near does not need its pose: when every skinned mesh below the animator
// was away from every view in the last frame's render, and nothing but meshes hangs below it, the
// animator advances its time, states and events as always but leaves the bones for later. Whatever
// reads them (drawing them, a ragdoll copying them, the state hash) calls ApplyDeferredPose first,
// and gets exactly the pose it would have had; so does a handler of the animator's events. Code
// that reads a bone's placement through a reference of its own must do the same, and a component
// added below the bones of such a character sees them as last posed until the next animation phase.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/core/asset_ref.h"
#include "platform/scene/behaviour.h"

namespace game {

class SkinnedMeshRenderer;

// One named state of an animator.
struct AnimatorState {
  std::string name;
  AssetRef<AnimationClip> clip;
  float speed = 1;   // playback rate factor; 0 pauses the state, negative counts as 0
  std::string next;  // state entered when a non-looping clip ends; empty: hold the last pose

  void Fields(FieldVisitor& v) {
    v("name", name);
    v("clip", clip);
    v("speed", speed);
    v("next", next);
  }
};

class Animator final : public Behaviour {
 public:
  Animator() = default;
  // A copy keeps the authored states and the current state; bone bindings are found again.
  Animator(const Animator& other);

  std::vector<AnimatorState> states;
  std::string defaultState;  // played when the animator is enabled with no state; empty: none
  float speed = 1;           // factor on every state's rate; default 1

  // Switches to `state` at once, from its start. A name the animator lacks logs an error and
  // plays nothing (the current state goes on). Works while inactive: the state is kept for when
  // the object is activated.
  void Play(std::string_view state);
  bool HasState(std::string_view state) const { return FindState(state) >= 0; }
  // Name of the state playing, or empty.
  const std::string& currentState() const;
  // Seconds of clip time into the current play (wrapped for looping clips).
  float stateTime() const { return _time; }
  // True once a non-looping state without a follower has reached its end.
  bool finished() const { return _finished; }
  // Plays counted so far: bumped by every Play and every switch to a following state.
  int playCount() const { return _playCount; }

  // Advances the current state by `gameSeconds` × speeds, raises the events passed and poses the
  // bones, or leaves them for later when no camera is near (above). The animation phase calls it;
  // tests and tools may call it directly.
  void Advance(float gameSeconds);
  // Raises the event `name` without logging that no behaviour handles it (a preview of a character
  // without its abilities).
  void ExpectUnhandledEvent(std::string name) { _reportedEvents.push_back(std::move(name)); }
  // Poses the bones for the current state's time without advancing.
  void ApplyPose();
  // Poses the bones now if the last frames left them for later; nothing otherwise.
  void ApplyDeferredPose() {
    if (_poseDeferred) ApplyPose();
  }
  // True while the bones wait for their pose.
  bool poseDeferred() const { return _poseDeferred; }

  void Fields(FieldVisitor& v) override {
    v("states", states);
    v("defaultState", defaultState);
    v("speed", speed);
  }
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AnimationSystem;
  int FindState(std::string_view name) const;
  void Enter(int stateIndex);
  // Raises the events with lo <= time < hi (or <= hi when `inclusiveEnd`); false when the play was
  // interrupted (a handler called Play, or deactivated the object).
  bool RaiseEvents(const AnimationClip& clip, float lo, float hi, bool inclusiveEnd);
  void Deliver(const AnimationEvent& e);
  const std::vector<Ref<Transform>>& Bindings(int stateIndex);
  bool MayDeferPose();
  void CheckWhatHangsBelow();

  int _state = -1;
  float _time = 0;
  bool _finished = false;
  int _playCount = 0;
  int _systemIndex = -1;
  // Per state: the bone of each track of its clip, found by name below the animator's object.
  std::vector<std::vector<Ref<Transform>>> _bindings;
  std::vector<const AnimationClip*> _boundClips;
  std::vector<std::string> _reportedEvents;  // unhandled event names already logged
  bool _poseDeferred = false;
  // What hangs below the object, as of its structureVersion _checkedStructure: the skinned meshes,
  // and whether anything else than meshes does.
  bool _belowChecked = false, _onlyMeshesBelow = false;
  std::uint32_t _checkedStructure = 0;
  std::vector<Ref<SkinnedMeshRenderer>> _skins;
};

}  // namespace game
