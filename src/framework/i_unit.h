#pragma once
// IUnitBase, IUnit<U>: a unit as code holding one sees it — an ability registry answering lookups
// by type (a concrete class, a base class or an interface).

#include <cstddef>
#include <vector>

#include "framework/ability_type_id.h"
#include "framework/i_ability.h"

namespace game {

class IUnitBase {
 public:
  virtual ~IUnitBase() = default;
};

// A lookup key: the id of T and the cast from an ability to T (a dynamic_cast, run only when a
// lookup has to scan).
template <class U>
struct AbilityQuery {
  int id;
  void* (*cast)(IAbility<U>*);
};

template <class U, class T>
const AbilityQuery<U>& AbilityQueryOf() {
  static const AbilityQuery<U> query{AbilityTypeId<T>(), [](IAbility<U>* a) -> void* { return dynamic_cast<T*>(a); }};
  return query;
}

template <class U>
class IUnit : public IUnitBase {
 public:
  // The unit's ability that is a T, or null. Cached, misses included.
  template <class T>
  T* GetAbility() {
    return static_cast<T*>(FindAbility(AbilityQueryOf<U, T>()));
  }
  // Every ability that is a T, in collection order; a new list on every call.
  template <class T>
  std::vector<T*> GetAbilities() const {
    std::vector<T*> out;
    for (std::size_t i = 0; i < AbilityCount(); ++i)
      if (IAbility<U>* a = AbilityAt(i))
        if (T* t = dynamic_cast<T*>(a)) out.push_back(t);
    return out;
  }

 protected:
  virtual void* FindAbility(const AbilityQuery<U>& query) = 0;
  virtual std::size_t AbilityCount() const = 0;
  // The collected ability at `index`, or null when it has been destroyed.
  virtual IAbility<U>* AbilityAt(std::size_t index) const = 0;
};

}  // namespace game
