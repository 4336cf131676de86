/*
 * Fires the event in two passes, authored calls by method name first and listeners added by code
 * after them.
 */
#include "platform/scene/callback_list.h"

#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace game {

void CallbackList::Invoke() {
  // Looping over a copy keeps the iteration valid when a called method edits the authored list.
  const std::vector<AuthoredCall> calls = authored;
  for (const AuthoredCall& call : calls) {
    Behaviour* target = call.target.get();
    if (!target) continue;
    if (!target->InvokeMethod(call.method, call.argument))
      Log::Error(fmt::format("Callback method {} not found on {}", call.method, target->gameObject().name()), target);
  }
  const std::vector<Listener> added = _added;
  for (const Listener& l : added) l();
}

}  // namespace game
