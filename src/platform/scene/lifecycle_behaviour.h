#pragma once
// LifecycleBehaviour: a behaviour with a construct-once / initialize / dispose lifecycle that
// survives pooling. Derived classes override the four hooks, never Awake, Start or OnDestroy.
//
//   created (first activation), or made as a pool spare   -> construct step
//   starts, or handed out by the instance pool             -> start step (construct if needed, then
//                                                             initialize and report it initialized)
//   released back to the instance pool                     -> release step (dispose, report it)
//   destroyed                                              -> dispose as above, then Destroy, report
//
// An exception thrown by a hook is logged with the behaviour as context. A failed Construct or
// Initialize leaves its flag clear; disposal always ends the lifetime.

#include "platform/scene/behaviour.h"
#include "platform/scene/lifecycle_manager.h"

namespace game {

class LifecycleBehaviour : public Behaviour, public ILifecycleObject {
 public:
  // Set once the construct step has run; never cleared.
  bool IsConstructed() const { return _constructed; }
  // Set from the start step until the release step or destruction.
  bool IsInitialized() const { return _initialized; }
  bool IsLifetimeInitialized() const override { return _initialized; }

  // Hooks, empty here.
  virtual void Construct() {}
  virtual void Initialize() {}
  virtual void Dispose() {}
  virtual void Destroy() {}

  // The steps, run by the host's events and by the instance pool.
  void RunConstructStep();
  void RunStartStep();
  void RunReleaseStep();

  void Awake() final { RunConstructStep(); }
  void Start() final { RunStartStep(); }
  void OnDestroy() final;

 protected:
  LifecycleBehaviour() = default;
  // A copy starts its lifecycle afresh.
  LifecycleBehaviour(const LifecycleBehaviour& other) : Behaviour(other), ILifecycleObject() {}

 private:
  // Runs a hook; false when it threw (the exception is logged).
  bool RunHook(void (LifecycleBehaviour::*hook)());
  LifecycleManager* Manager() const;
  void DisposeIfInitialized();

  bool _constructed = false;
  bool _initialized = false;
};

}  // namespace game
