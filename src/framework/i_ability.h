#pragma once
// IAbility<U>: an ability of a unit of type U, as its unit drives it.

#include "framework/i_ability_base.h"

namespace game {

template <class U>
class IAbility : public virtual IAbilityBase {
 public:
  // The owning unit; null until construction.
  virtual U* Unit() const = 0;
  virtual void AbilityConstruct(U* unit) = 0;
  virtual void AbilityInitialize(U* unit) = 0;
  virtual void AbilityDispose(U* unit) = 0;
  // The owning unit's ability that is a T, or null (also before construction).
  template <class T>
  T* GetAbility() const {
    U* owner = Unit();
    return owner ? owner->template GetAbility<T>() : nullptr;
  }
};

}  // namespace game
