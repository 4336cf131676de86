#pragma once
// Behaviour: a component with events. Game behaviours override only the hooks they need.
//
// Awake       once, when its object is first active in the hierarchy (even if disabled)
// OnEnable    when it becomes enabled and active; OnDisable when it stops being so
// Start       once, before its first Update, at the start of the next frame's update phase
// Update      every frame while enabled and active; LateUpdate after every Update, routine and
//             animation event of the frame
// OnTrigger*/OnCollision*  after a physics step
// OnDestroy   at the end of the frame it was destroyed in, if Awake ran
// OnApplicationQuit  once, before the scene is torn down at quit

#include <string>
#include <string_view>

#include "platform/core/time.h"
#include "platform/scene/component.h"
#include "platform/scene/routine.h"

namespace game {

class Collider;
struct Collision;
class Input;

class Behaviour : public Component {
 public:
  bool enabled() const { return _enabled; }
  // Turns the behaviour on or off; fires OnEnable / OnDisable when its object is active.
  void SetEnabled(bool enabled);
  // Enabled, and its object active in the hierarchy.
  bool isActiveAndEnabled() const { return _enabledState; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter(Collision&) {}
  virtual void OnCollisionExit(Collision&) {}
  // An animation event by name; returns whether this behaviour handles that name.
  virtual bool OnAnimationEvent(std::string_view) { return false; }
  // A method called by name from authored data (button listeners, trigger relays); returns
  // whether this behaviour has a method of that name. `argument` is the authored text, often empty.
  virtual bool InvokeMethod(std::string_view /*method*/, const std::string& /*argument*/) { return false; }

  // Starts a routine owned by this behaviour: it runs at once up to its first wait.
  // Logs an error and returns a none handle when the object is inactive.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // The frame's clocks and input of this behaviour's world (valid only in a world).
  Time& time() const;
  Input& input() const;

  bool awoken() const { return _awoken; }
  bool started() const { return _started; }

 protected:
  Behaviour() = default;
  // A copy keeps the enabled flag and nothing of the events' state.
  Behaviour(const Behaviour& other) : Component(other), _enabled(other._enabled) {}

 private:
  friend class World;
  friend class GameObject;
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _enabledState = false;  // OnEnable fired without a matching OnDisable
  bool _startQueued = false;
  int _updateIndex = -1;
  int _lateUpdateIndex = -1;
  int _routineCount = 0;
};

}  // namespace game
