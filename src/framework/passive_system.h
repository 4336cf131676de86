#pragma once
// PassiveSystem: drives every active passive ability once per frame (PassiveAct). It exists once
// per run: made after the first scene has loaded, kept through scene changes. It hears of passive
// abilities from the lifecycle manager (initialized, disposed) and follows their activation
// through their Activated and Deactivated events.

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/i_passive_ability.h"
#include "platform/scene/lifecycle_behaviour.h"
#include "platform/scene/lifecycle_manager.h"

namespace game {

class PassiveSystem final : public LifecycleBehaviour, public LifecyclePerceiver<IPassiveAbility> {
 public:
  PassiveSystem() = default;
  // A copy tracks nothing until it is initialized itself.
  PassiveSystem(const PassiveSystem& other) : LifecycleBehaviour(other), LifecyclePerceiver<IPassiveAbility>() {}

  // Makes the object "PassiveSystem" with the system on it and keeps it through scene changes.
  static PassiveSystem& CreateInstance(World& world);
  // Makes the system once, when `world` has loaded its first scene (at once if it has already).
  static void Install(World& world);

  void PerceiveInitialized(IPassiveAbility& ability) override;
  void PerceiveDisposed(IPassiveAbility& ability) override;
  void Update() override;

  // Passive abilities currently initialized / of those, currently active.
  std::size_t passiveCount() const { return passiveAbilities.size(); }
  std::size_t activeCount() const { return activeAbilities.size(); }
  bool IsTracked(IPassiveAbility& ability) const { return passiveAbilities.contains(&ability); }
  bool IsTrackedActive(IPassiveAbility& ability) const { return activeAbilities.contains(&ability); }

 private:
  struct Tracked {
    Ref<Object> object;  // liveness: an ability destroyed unreported is never touched
    int activatedListener;
    int deactivatedListener;
  };
  using Entry = std::pair<IPassiveAbility*, Ref<Object>>;

  void OnActivated(IPassiveAbility& ability);
  void OnDeactivated(IPassiveAbility& ability);
  static std::string TextOf(IPassiveAbility& ability);

  std::unordered_map<IPassiveAbility*, Tracked> passiveAbilities;
  std::unordered_map<IPassiveAbility*, Ref<Object>> activeAbilities;
  std::vector<Entry> _snapshot;  // reused every frame
};

}  // namespace game
