#pragma once
// AbilityEvent: a multicast list of callbacks fired with an ability (Activated, Deactivated).
// Listeners are added and removed by the id Add returns. A listener removed while the event fires
// is not called afterwards; one added while it fires is called from the next firing on.

#include <cstddef>
#include <functional>
#include <vector>

namespace game {

class IAbilityBase;

class AbilityEvent {
 public:
  using Callback = std::function<void(IAbilityBase&)>;

  AbilityEvent() = default;
  // Listeners belong to the ability they were added to: a copied ability starts with none.
  AbilityEvent(const AbilityEvent&) {}
  AbilityEvent& operator=(const AbilityEvent&) { return *this; }

  // Adds a listener; returns its id (never 0).
  int Add(Callback callback);
  // Removes the listener of that id; unknown ids are ignored.
  void Remove(int id);
  void Fire(IAbilityBase& ability);
  std::size_t listenerCount() const;

 private:
  struct Listener {
    int id;
    Callback callback;
  };
  std::vector<Listener> _listeners;
  int _nextId = 1;
  int _firing = 0;
  bool _removedWhileFiring = false;
};

}  // namespace game
