/*
 * Drives the lifecycle hooks from the host's events and the pool's steps, with two flags deciding
 * which hooks still have to run. Each step passes its hook through RunHook, then updates the flag,
 * then tells the world's LifecycleManager if there is a world.
 */
#include "platform/scene/lifecycle_behaviour.h"

#include <exception>

#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace game {

bool LifecycleBehaviour::RunHook(void (LifecycleBehaviour::*hook)()) {
  try {
    (this->*hook)();
    return true;
  } catch (const std::exception& e) {
    Log::Exception(e.what(), this);
  } catch (...) {
    Log::Exception({}, this);
  }
  return false;
}

LifecycleManager* LifecycleBehaviour::Manager() const {
  World* w = world();
  return w ? &w->GetService<LifecycleManager>() : nullptr;
}

void LifecycleBehaviour::RunConstructStep() {
  if (_constructed) return;
  // After a throw the flag stays clear, so the next start step tries Construct again before it
  // considers Initialize.
  if (RunHook(&LifecycleBehaviour::Construct)) _constructed = true;
}

void LifecycleBehaviour::RunStartStep() {
  RunConstructStep();
  if (!_constructed || _initialized) return;
  if (!RunHook(&LifecycleBehaviour::Initialize)) return;
  // Set before the report, so perceivers told of this object already see it as initialized.
  _initialized = true;
  if (LifecycleManager* m = Manager()) m->ReportInitialized(*this);
}

void LifecycleBehaviour::DisposeIfInitialized() {
  // Makes a release followed by destruction dispose once.
  if (!_initialized) return;
  RunHook(&LifecycleBehaviour::Dispose);
  // Disposal always ends the lifetime, even when the hook failed part-way.
  _initialized = false;
  if (LifecycleManager* m = Manager()) m->ReportDisposed(*this);
}

void LifecycleBehaviour::RunReleaseStep() { DisposeIfInitialized(); }

void LifecycleBehaviour::OnDestroy() {
  DisposeIfInitialized();
  RunHook(&LifecycleBehaviour::Destroy);
  if (LifecycleManager* m = Manager()) m->ReportDestroyed(*this);
}

}  // namespace game
