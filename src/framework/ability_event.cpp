/*
 * Keeps listeners in the order they were added and lets callbacks add, remove or fire again during
 * a firing. Removal during a firing only empties the callback; the outermost firing erases the
 * emptied entries at its end.
 */
#include "framework/ability_event.h"

#include <algorithm>

namespace game {

int AbilityEvent::Add(Callback callback) {
  const int id = _nextId++;
  _listeners.push_back({id, std::move(callback)});
  return id;
}

void AbilityEvent::Remove(int id) {
  for (auto it = _listeners.begin(); it != _listeners.end(); ++it) {
    if (it->id != id || !it->callback) continue;
    if (_firing > 0) {
      // Erasing here would shift later listeners under Fire's index and skip one.
      it->callback = nullptr;
      _removedWhileFiring = true;
    } else {
      _listeners.erase(it);
    }
    return;
  }
}

void AbilityEvent::Fire(IAbilityBase& ability) {
  const std::size_t count = _listeners.size();
  ++_firing;
  for (std::size_t i = 0; i < count; ++i) {
    if (!_listeners[i].callback) continue;
    // A copy: the listener may add listeners, which can move the list while it runs.
    Callback callback = _listeners[i].callback;
    callback(ability);
  }
  // A nested firing must not compact, since the outer loop still indexes up to its old count.
  if (--_firing == 0 && _removedWhileFiring) {
    std::erase_if(_listeners, [](const Listener& l) { return !l.callback; });
    _removedWhileFiring = false;
  }
}

std::size_t AbilityEvent::listenerCount() const {
  return static_cast<std::size_t>(
      std::count_if(_listeners.begin(), _listeners.end(), [](const Listener& l) { return l.callback != nullptr; }));
}

}  // namespace game
