#pragma once
// Unit<U>: an actor made of abilities (components on its object and the objects below it).
// When its object is created it collects and constructs its abilities; when it starts it
// initializes them; when it is released to the instance pool or destroyed it disposes them.
// Lookups by type are answered from a cache that also remembers misses.
//
// U is the concrete unit class itself (class Character : public Unit<Character>).
// A copy of a unit holds no abilities: it collects its own when its object is created.

#include <algorithm>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "framework/i_unit.h"
#include "platform/core/log.h"
#include "platform/scene/lifecycle_behaviour.h"

namespace game {

template <class U>
class Unit : public LifecycleBehaviour, public IUnit<U> {
 public:
  using IUnit<U>::GetAbility;
  using IUnit<U>::GetAbilities;

  // Collects, indexes and constructs the abilities.
  void Construct() override {
    if (IsConstructed()) {
      Log::Exception({}, this);
      return;
    }
    LifecycleBehaviour::Construct();
    if (!abilities.empty()) Log::Info("Wtf", this);
    CollectAbilities();
    IndexByConcreteType();
    for (std::size_t i = 0; i < abilities.size(); ++i)
      if (IAbility<U>* a = abilities[i].get()) a->AbilityConstruct(Self());
  }

  void Initialize() override {
    if (IsInitialized()) {
      Log::Exception({}, this);
      return;
    }
    LifecycleBehaviour::Initialize();
    for (std::size_t i = 0; i < abilities.size(); ++i)
      if (IAbility<U>* a = abilities[i].get()) a->AbilityInitialize(Self());
  }

  void Dispose() override {
    if (!IsInitialized()) {
      Log::Exception({}, this);
      return;
    }
    LifecycleBehaviour::Dispose();
    for (std::size_t i = 0; i < abilities.size(); ++i)
      if (IAbility<U>* a = abilities[i].get()) a->AbilityDispose(Self());
  }

  // The same lookup as GetAbility; writes the ability (null on a miss) and says whether one was found.
  template <class T>
  bool TryGetAbility(T*& ability) {
    ability = this->template GetAbility<T>();
    return ability != nullptr;
  }

  // Number of abilities collected at construction.
  std::size_t abilityCount() const { return abilities.size(); }

 protected:
  Unit() = default;
  Unit(const Unit& other) : LifecycleBehaviour(other), IUnit<U>() {}

  void* FindAbility(const AbilityQuery<U>& query) override {
    if (auto it = abilitiesDictionary.find(query.id); it != abilitiesDictionary.end())
      return it->second.object ? it->second.typed : nullptr;
    if (std::find(nullAbilitiesList.begin(), nullAbilitiesList.end(), query.id) != nullAbilitiesList.end())
      return nullptr;
    for (const Ref<IAbility<U>>& r : abilities)
      if (IAbility<U>* a = r.get())
        if (void* typed = query.cast(a)) {
          abilitiesDictionary.emplace(query.id, Cached{typed, Ref<Object>(&a->AbilityObject())});
          return typed;
        }
    nullAbilitiesList.push_back(query.id);
    return nullptr;
  }
  std::size_t AbilityCount() const override { return abilities.size(); }
  IAbility<U>* AbilityAt(std::size_t index) const override { return abilities[index].get(); }

 private:
  // The typed pointer an entry answers with, and the handle that tells whether it still lives.
  struct Cached {
    void* typed;
    Ref<Object> object;
  };

  U* Self() {
    static_assert(std::is_base_of_v<Unit<U>, U>, "a Unit<U> must be a U");
    return static_cast<U*>(this);
  }

  void CollectAbilities() {
    std::vector<IAbility<U>*> found;
    gameObject().GetComponentsInChildren(found, false);
    for (IAbility<U>* a : found) {
      Ref<IAbility<U>> r;
      r.AssignObject(&a->AbilityObject());
      abilities.push_back(r);
    }
  }

  // Exact concrete types only; the first ability of a class wins.
  void IndexByConcreteType() {
    for (const Ref<IAbility<U>>& r : abilities)
      if (IAbility<U>* a = r.get())
        abilitiesDictionary.try_emplace(AbilityTypeIdOf(typeid(*a)),
                                        Cached{dynamic_cast<void*>(a), Ref<Object>(&a->AbilityObject())});
  }

  std::vector<Ref<IAbility<U>>> abilities;
  std::unordered_map<int, Cached> abilitiesDictionary;
  std::vector<int> nullAbilitiesList;
};

}  // namespace game
