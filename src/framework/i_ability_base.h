#pragma once
// IAbilityBase: what any code may ask of an ability whatever its unit type: its activation state,
// its deactivators and the two activation events.

#include <vector>

#include "framework/ability_event.h"
#include "platform/core/ref.h"
#include "platform/scene/game_object.h"

namespace game {

class IAbilityBase {
 public:
  virtual ~IAbilityBase() = default;

  // Fired with the ability when it becomes active.
  virtual AbilityEvent& Activated() = 0;
  // Fired with the ability when it becomes inactive.
  virtual AbilityEvent& Deactivated() = 0;
  virtual bool IsActive() const = 0;
  // Adds one deactivator (any host object, compared by identity); a repeat is ignored.
  virtual void AddDeactivator(Object& obj) = 0;
  virtual void RemoveDeactivator(Object& obj) = 0;
  // Appends every current deactivator to `list`.
  virtual void GetDeactivators(std::vector<Ref<Object>>& list) const = 0;
  virtual int DeactivatorsCount() const = 0;
  // The host component of type T on the ability's own object, or null.
  template <class T>
  T* GetComponent() const {
    return AbilityGameObject().GetComponent<T>();
  }

  // The ability as a host object (identity, log context, text form).
  virtual Object& AbilityObject() = 0;
  virtual GameObject& AbilityGameObject() const = 0;
};

}  // namespace game
