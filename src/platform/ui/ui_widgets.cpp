/*
 * Runs a button's click listeners: authored calls go by method name through one shared dispatcher,
 * then listeners added by code run.
 */
#include "platform/ui/ui_widgets.h"

#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace game {
namespace {
ButtonCallDispatcher& Dispatcher() {
  static ButtonCallDispatcher d;
  return d;
}
}  // namespace

void UiEvent::SetDispatcher(ButtonCallDispatcher d) { Dispatcher() = std::move(d); }

void UiEvent::Invoke() {
  // Copies: a listener may add or remove listeners while the event runs.
  const std::vector<ButtonCall> calls = authored;
  for (const ButtonCall& call : calls) {
    Behaviour* target = call.target.get();
    // A listener whose target is gone is skipped without an error.
    if (!target) continue;
    if (!Dispatcher() || !Dispatcher()(*target, call.method, call.argument))
      Log::Error("Button listener " + call.method + " not found on " + target->gameObject().name(), target);
  }
  // Copied only now, so a listener added by an authored call still runs in this click.
  const std::vector<Listener> added = _added;
  for (const Listener& l : added) l();
}

}  // namespace game
