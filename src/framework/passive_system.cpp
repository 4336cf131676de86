/*
 * Keeps two maps keyed by ability address: the initialized passive abilities with their listener
 * handles, and the active ones with a handle that tells whether the object still lives.
 * Initialization and disposal reports fill and empty the first, activation events the second, and
 * Update acts on a copy of the second. Disposal clears an ability from both.
 */
#include "framework/passive_system.h"

#include <exception>
#include <memory>

#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace game {

PassiveSystem& PassiveSystem::CreateInstance(World& world) {
  GameObject& object = world.CreateGameObject("PassiveSystem");
  PassiveSystem& system = object.AddComponent<PassiveSystem>();
  world.DontDestroyOnLoad(object);
  return system;
}

void PassiveSystem::Install(World& world) {
  if (world.scenesLoaded() > 0) {
    CreateInstance(world);
    return;
  }
  // The handler can run for later scenes too, so it shares a flag that outlives this call; world
  // is held by reference and must outlive the handler.
  auto created = std::make_shared<bool>(false);
  world.OnSceneLoaded([&world, created] {
    if (*created) return;
    *created = true;
    CreateInstance(world);
  });
}

std::string PassiveSystem::TextOf(IPassiveAbility& ability) {
  Object& o = ability.AbilityObject();
  if (auto* c = dynamic_cast<Component*>(&o)) return c->gameObject().name() + " (" + c->type().name + ")";
  return o.name();
}

void PassiveSystem::PerceiveInitialized(IPassiveAbility& ability) {
  IPassiveAbility* key = &ability;
  Tracked& tracked = passiveAbilities[key];
  tracked.object = Ref<Object>(&ability.AbilityObject());
  // The listeners carry the passive view of the ability: the events hand out its base view only.
  tracked.activatedListener = ability.Activated().Add([this, key](IAbilityBase&) { OnActivated(*key); });
  tracked.deactivatedListener = ability.Deactivated().Add([this, key](IAbilityBase&) { OnDeactivated(*key); });
  // An ability active before its listeners were added is entered by hand, since that activation
  // was not heard.
  if (ability.IsActive()) OnActivated(ability);
}

void PassiveSystem::PerceiveDisposed(IPassiveAbility& ability) {
  activeAbilities.erase(&ability);
  auto it = passiveAbilities.find(&ability);
  if (it == passiveAbilities.end()) return;
  // Copied out because erasing the entry would leave a reference to it dangling.
  const Tracked tracked = it->second;
  passiveAbilities.erase(it);
  if (!tracked.object) return;
  ability.Activated().Remove(tracked.activatedListener);
  ability.Deactivated().Remove(tracked.deactivatedListener);
}

void PassiveSystem::OnActivated(IPassiveAbility& ability) {
  Object& o = ability.AbilityObject();
  // emplace leaves an existing entry alone, so a doubled activation still acts once a frame.
  if (!activeAbilities.emplace(&ability, Ref<Object>(&o)).second)
    Log::Error(fmt::format("Doubled activation on {}", TextOf(ability)), &o);
}

void PassiveSystem::OnDeactivated(IPassiveAbility& ability) {
  if (activeAbilities.erase(&ability) == 0) {
    Object& o = ability.AbilityObject();
    Log::Error(fmt::format("Deactivation without activation on {}", TextOf(ability)), &o);
  }
}

void PassiveSystem::Update() {
  // A snapshot: acting may activate, deactivate, initialize or dispose abilities, its own included.
  _snapshot.assign(activeAbilities.begin(), activeAbilities.end());
  for (const Entry& entry : _snapshot) {
    Object* context = entry.second.get();
    if (!context) continue;
    try {
      // Asked again because an ability earlier in this pass may have switched this one off; one
      // activated during the pass waits for the next.
      if (entry.first->IsActive()) entry.first->PassiveAct();
    } catch (const std::exception& e) {
      Log::Exception(e.what(), context);
    } catch (...) {
      Log::Exception({}, context);
    }
  }
}

}  // namespace game
