#pragma once
// CallbackList: an event with authored listeners (from content) and listeners added by code.
// Authored listeners name a method of a behaviour in the scene; the behaviour answers through
// Behaviour::InvokeMethod. Buttons' onClick and trigger relays use it.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/fields.h"
#include "platform/scene/behaviour.h"

namespace game {

// One authored listener: a method named on a behaviour of the scene, with an optional argument.
struct AuthoredCall {
  void Fields(FieldVisitor& v) {
    v("target", target);
    v("method", method);
    v("argument", argument);
  }
  Ref<Behaviour> target;
  std::string method;
  std::string argument;
};

class CallbackList {
 public:
  using Listener = std::function<void()>;
  CallbackList() = default;
  // A copy (an instantiated object) keeps only the authored listeners.
  CallbackList(const CallbackList& o) : authored(o.authored) {}
  CallbackList& operator=(const CallbackList& o) {
    authored = o.authored;
    _added.clear();
    return *this;
  }

  void AddListener(Listener l) { _added.push_back(std::move(l)); }
  // Removes only the listeners added by code; the authored ones stay.
  void RemoveAllListeners() { _added.clear(); }
  // Runs the authored listeners, then those added by code, each in the order it was added.
  // A listener may add or remove listeners; the change counts from the next Invoke.
  void Invoke();
  std::size_t addedCount() const { return _added.size(); }

  // Lists the authored listeners as a field (for content and dumps).
  void Fields(FieldVisitor& v) { v("calls", authored); }

  std::vector<AuthoredCall> authored;

 private:
  std::vector<Listener> _added;
};

}  // namespace game
