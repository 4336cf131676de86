/*
 * Connects components, behaviours and routines to the object and world they belong to. A behaviour
 * finds its world through its game object, and the world does the actual enabling and routine
 * work. The routine part owns a coroutine frame and decides when it is destroyed and where its
 * exceptions end.
 */
#include "platform/scene/component.h"

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

Transform& Component::transform() const { return _gameObject->transform(); }
World* Component::world() const { return _gameObject ? _gameObject->world() : nullptr; }
const std::string& Component::tag() const { return _gameObject->tag(); }
bool Component::CompareTag(std::string_view t) const { return _gameObject->CompareTag(t); }
bool Component::CompareTag(TagId t) const { return _gameObject->CompareTag(t); }

void Behaviour::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  World* w = world();
  // Without a world, an active object or a past Awake, only the flag changes and no event fires
  // from here.
  if (!w || !gameObject().activeInHierarchy() || !_awoken) return;
  if (enabled)
    w->EnableBehaviour(*this);
  else
    w->DisableBehaviour(*this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  World* w = world();
  if (!w || !gameObject().activeInHierarchy()) {
    Log::Error(fmt::format("Routine couldn't be started because the game object '{}' is inactive", gameObject().name()),
               this);
    return {};
  }
  return w->StartRoutine(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle handle) {
  if (World* w = world()) w->StopRoutine(*this, handle);
}

void Behaviour::StopAllRoutines() {
  if (World* w = world()) w->StopAllRoutines(*this);
}

Time& Behaviour::time() const { return world()->time; }
Input& Behaviour::input() const { return world()->input; }

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrowing the exception in flight recovers its type, so that what() can be logged.
    throw;
  } catch (const std::exception& e) {
    Log::Exception(e.what());
  } catch (...) {
    Log::Exception();
  }
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    // The old frame is destroyed before its handle is overwritten, or it would leak. Emptying the
    // source leaves a single owner.
    if (_h) _h.destroy();
    _h = o._h;
    o._h = {};
  }
  return *this;
}

Routine::~Routine() {
  if (_h) _h.destroy();
}

}  // namespace game
