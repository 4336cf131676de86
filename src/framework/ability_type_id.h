#pragma once
// Small integer ids for ability lookup keys: the same id for a type whether it is named at compile
// time (AbilityTypeId<T>()) or found at run time (AbilityTypeIdOf(typeid(*ability))).

#include <typeindex>

namespace game {

// The id of a run-time type; made on first use. Main thread only.
int AbilityTypeIdOf(std::type_index type);

template <class T>
int AbilityTypeId() {
  static const int id = AbilityTypeIdOf(typeid(T));
  return id;
}

}  // namespace game
