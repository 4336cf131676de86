#include "save/player_save.h"

#include "combat/character.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "save/save_manager.h"
#include "store/ability_upgrade.h"

namespace game {
namespace {

AbilityUpgrade* PlayerUpgrades(const Ref<Character>& player) {
  return player ? player->GetAbility<AbilityUpgrade>() : nullptr;
}

}  // namespace

void PlayerSave::Fields(FieldVisitor& v) { v("Player", Player); }

void PlayerSave::Awake() {
  if (Instance && Instance.get() != this) {
    world()->Destroy(gameObject());
    return;
  }
  Instance = this;
  world()->DontDestroyOnLoad(gameObject());
}

void PlayerSave::Start() {
  if (Instance.get() != this || !SaveManager::Instance) return;
  // First run: record the player's authored starting equipment before equipping from the record.
  if (!SaveManager::Instance->HasSave<PlayerSaveData>()) Save();
  Load();
}

void PlayerSave::Save() {
  if (!SaveManager::Instance) {
    Log::Error("PlayerSave: no SaveManager in the scene; the equipped upgrades are not recorded", this);
    return;
  }
  _save = &SaveManager::Instance->GetSave<PlayerSaveData>();
  _save->SaveUpgrades.clear();
  if (AbilityUpgrade* upgrades = PlayerUpgrades(Player)) {
    for (const AbilityUpgrade::UpgradeData& entry : upgrades->UpgradesList) {
      // An entry without an upgrade has no name to record; a stored empty name would only fail to
      // load next time.
      if (!entry.Upgrade) {
        Log::Error("PlayerSave: an equipped entry holds no upgrade and is not recorded", this);
        continue;
      }
      _save->SaveUpgrades.push_back({entry.Type, entry.Upgrade.name()});
    }
  }
  _save->NeedSave = true;
}

void PlayerSave::Load() {
  if (!SaveManager::Instance) {
    Log::Error("PlayerSave: no SaveManager in the scene; nothing is equipped from the record", this);
    return;
  }
  _save = &SaveManager::Instance->GetSave<PlayerSaveData>();
  AbilityUpgrade* upgrades = PlayerUpgrades(Player);
  if (!upgrades) return;
  for (const SaveUpgradeData& saved : _save->SaveUpgrades) {
    AssetRef<Upgrade> definition = GetConfUpgrade(saved.UpgradeName);
    // A definition renamed or removed by an update: the rest is still equipped, and the record
    // keeps the name until the next equip rewrites it.
    if (!definition) {
      Log::ErrorF("PlayerSave: the saved upgrade \"{}\" matches no upgrade definition and is not equipped",
                  saved.UpgradeName);
      continue;
    }
    upgrades->SetUpgrade(definition, false);
  }
}

AssetRef<Upgrade> PlayerSave::GetConfUpgrade(std::string_view name) {
  // By asset name through the registry: a definition that nothing has referenced yet loads now.
  if (Upgrade* found = Assets::Get().Find<Upgrade>("upgrade", name)) return AssetRef<Upgrade>(found, std::string(name));
  return {};
}

}  // namespace game
