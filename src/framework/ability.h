#pragma once
// Ability<U>: one behaviour component of a unit of type U. Its unit drives its lifecycle
// (construct once; initialize and dispose, repeatedly when the unit is pooled). While initialized
// it is active exactly when it has no deactivators: it adds its own object as one while it is
// disabled, and while inactive it adds its transform to every ability on the objects below it.
// Becoming active or inactive runs OnActivated / OnDeactivated and fires Activated / Deactivated.
//
// Game abilities override the hooks (Construct, Initialize, Dispose, Destroy, OnActivated,
// OnDeactivated, HandleEnabled, HandleDisabled), never OnEnable, OnDisable or OnDestroy. Inside an
// ability, Destroy names the hook: destroy objects with game::Destroy(...).

#include <stdexcept>
#include <type_traits>
#include <vector>

#include "framework/i_ability.h"
#include "framework/internal_list_extensions.h"
#include "platform/core/log.h"
#include "platform/scene/lifecycle_behaviour.h"
#include "platform/scene/lifecycle_manager.h"
#include "platform/scene/world.h"

namespace game {

template <class U>
class Ability : public Behaviour, public IAbility<U>, public ILifecycleObject {
 public:
  // --- IAbilityBase
  AbilityEvent& Activated() final { return activated; }
  AbilityEvent& Deactivated() final { return deactivated; }
  bool IsActive() const final { return isActive; }
  void AddDeactivator(Object& obj) final {
    if (!InternalListExtensions::AddUniqueByID(deactivators, Ref<Object>(&obj))) return;
    if (isLifetimeInitialized && hasInnerAbilities) UpdateState();
  }
  void RemoveDeactivator(Object& obj) final {
    if (!InternalListExtensions::RemoveByIDSwapBack(deactivators, Ref<Object>(&obj))) return;
    if (isLifetimeInitialized && hasInnerAbilities) UpdateState();
  }
  void GetDeactivators(std::vector<Ref<Object>>& list) const final {
    list.insert(list.end(), deactivators.begin(), deactivators.end());
  }
  int DeactivatorsCount() const final { return static_cast<int>(deactivators.size()); }
  Object& AbilityObject() final { return *this; }
  GameObject& AbilityGameObject() const final { return gameObject(); }

  // --- IAbility<U>
  U* Unit() const override { return unit.get(); }

  void AbilityConstruct(U* owner) final {
    SetUnit(owner);
    CollectInnerAbilities();
    if (!isConstructed) {
      Construct();
      FireConstructedEvent();
    }
  }

  void AbilityInitialize(U* owner) final {
    if (isLifetimeInitialized) {
      Log::Exception({}, this);
      return;
    }
    CheckOwnUnit(owner);
    Initialize();
    FireInitializedEvent();
    canUpdateState = true;
    if (gameObject().activeInHierarchy())
      UpdateState();
    else
      HandleDisabled();
  }

  void AbilityDispose(U* owner) final {
    if (!isLifetimeInitialized) {
      Log::Exception({}, this);
      return;
    }
    CheckOwnUnit(owner);
    // Forced off without hooks or events; deactivators this ability put on inner ones stay.
    isActive = false;
    deactivators.clear();
    FireDisposedEvent();
    Dispose();
    canUpdateState = false;
  }

  // --- ILifecycleObject
  bool IsLifetimeInitialized() const final { return isLifetimeInitialized; }

  // Set once the ability has been constructed; never cleared.
  bool IsConstructed() const { return isConstructed; }

  void FireConstructedEvent() { isConstructed = true; }
  void FireInitializedEvent() {
    isLifetimeInitialized = true;
    if (LifecycleManager* m = Manager()) m->ReportInitialized(*this);
  }
  void FireDisposedEvent() {
    isLifetimeInitialized = false;
    if (LifecycleManager* m = Manager()) m->ReportDisposed(*this);
  }
  void FireDestroyedEvent() {
    if (LifecycleManager* m = Manager()) m->ReportDestroyed(*this);
  }

  // --- hooks
  virtual void Construct() {}
  virtual void Initialize() {}
  virtual void Dispose() {}
  virtual void Destroy() {}
  virtual void OnActivated() {}
  virtual void OnDeactivated() {}
  // Called when the component becomes enabled (and its object active); overrides call the base.
  virtual void HandleEnabled() {
    if (isLifetimeInitialized) RemoveDeactivator(gameObject());
  }
  // Called when the component stops being enabled and active; overrides call the base.
  virtual void HandleDisabled() {
    if (isLifetimeInitialized) AddDeactivator(gameObject());
  }

  void OnEnable() final { HandleEnabled(); }
  void OnDisable() final { HandleDisabled(); }
  void OnDestroy() final {
    // When the unit goes with this ability, the unit disposes all its abilities in its own order
    // first: an ability torn down on its own before the unit would be disposed a second time by
    // the unit, whatever order the host tears components and children down in.
    if (isLifetimeInitialized) DisposeWithGoingUnit();
    if (isLifetimeInitialized) {
      FireDisposedEvent();
      Dispose();
    }
    Destroy();
    FireDestroyedEvent();
  }

  // Authored: deactivators listed in content count from the start.
  void Fields(FieldVisitor& v) override { v("deactivators", deactivators); }

 protected:
  Ability() = default;
  // A copy keeps only the authored deactivators; it is constructed by its own unit.
  Ability(const Ability& other)
      : IAbilityBase(), Behaviour(other), IAbility<U>(), ILifecycleObject(), deactivators(other.deactivators) {}

 private:
  void DisposeWithGoingUnit() {
    if constexpr (std::is_base_of_v<LifecycleBehaviour, U>) {
      U* owner = unit.get();
      if (owner && owner->IsInitialized() && owner->gameObject().destroyPending()) owner->RunReleaseStep();
    }
  }

  LifecycleManager* Manager() const {
    World* w = world();
    return w ? &w->GetService<LifecycleManager>() : nullptr;
  }

  void SetUnit(U* owner) {
    if (!unit) {
      unit = Ref<U>(owner);
      return;
    }
    if (isLifetimeInitialized && unit.get() != owner) throw std::logic_error("ability already belongs to another unit");
  }

  void CheckOwnUnit(U* owner) const {
    if (owner == nullptr || owner != unit.get()) throw std::logic_error("ability driven by a unit that is not its own");
  }

  // Every ability below this one's object, without those on its own object.
  void CollectInnerAbilities() {
    std::vector<IAbility<U>*> found;
    gameObject().GetComponentsInChildren(found, false);
    innerAbilities.clear();
    for (IAbility<U>* a : found) {
      if (&a->AbilityGameObject() == &gameObject()) continue;
      Ref<IAbility<U>> r;
      r.AssignObject(&a->AbilityObject());
      innerAbilities.push_back(r);
    }
    hasInnerAbilities = true;
  }

  void UpdateState() {
    if (!canUpdateState) return;
    if (!hasInnerAbilities) {
      Log::Error("Ability is not initialized completely", this);
      return;
    }
    const bool wasActive = isActive;
    isActive = deactivators.empty();
    // Every update, changed or not; inner abilities update themselves (and fire) here.
    for (std::size_t i = 0; i < innerAbilities.size(); ++i) {
      IAbility<U>* inner = innerAbilities[i].get();
      if (!inner) continue;
      if (isActive)
        inner->RemoveDeactivator(transform());
      else
        inner->AddDeactivator(transform());
    }
    if (isActive == wasActive) return;
    if (isActive) {
      OnActivated();
      activated.Fire(*this);
    } else {
      OnDeactivated();
      deactivated.Fire(*this);
    }
  }

  bool isConstructed = false;
  bool isLifetimeInitialized = false;
  AbilityEvent activated;
  AbilityEvent deactivated;
  Ref<U> unit;
  bool isActive = false;
  std::vector<Ref<Object>> deactivators;
  bool canUpdateState = false;
  std::vector<Ref<IAbility<U>>> innerAbilities;
  bool hasInnerAbilities = false;  // innerAbilities is "none" until the first construction
};

}  // namespace game
