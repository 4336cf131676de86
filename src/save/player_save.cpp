#include "save/player_save.h"

#include "combat/character.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "save/i_equipped_upgrades.h"
#include "save/save_manager.h"

namespace game {
namespace {

IEquippedUpgrades* PlayerUpgrades(const Ref<Character>& player) {
  return player ? player->GetAbility<IEquippedUpgrades>() : nullptr;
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
  if (IEquippedUpgrades* upgrades = PlayerUpgrades(Player)) {
    upgrades->ForEachEquipped([this](TypesUpgrades type, const AssetRefBase& upgrade) {
      // An entry without an upgrade has no name to record; a stored empty name would only fail to
      // load next time.
      if (!upgrade) {
        Log::Error("PlayerSave: an equipped entry holds no upgrade and is not recorded", this);
        return;
      }
      _save->SaveUpgrades.push_back({type, upgrade.name()});
    });
  }
  _save->NeedSave = true;
}

void PlayerSave::Load() {
  if (!SaveManager::Instance) {
    Log::Error("PlayerSave: no SaveManager in the scene; nothing is equipped from the record", this);
    return;
  }
  _save = &SaveManager::Instance->GetSave<PlayerSaveData>();
  IEquippedUpgrades* upgrades = PlayerUpgrades(Player);
  if (!upgrades) return;
  for (const SaveUpgradeData& saved : _save->SaveUpgrades) {
    // A definition renamed or removed by an update: the rest is still equipped, and the record
    // keeps the name until the next equip rewrites it.
    if (!upgrades->EquipSaved(saved.UpgradeName))
      Log::ErrorF("PlayerSave: the saved upgrade \"{}\" matches no upgrade definition and is not equipped",
                  saved.UpgradeName);
  }
}

}  // namespace game
