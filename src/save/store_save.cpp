/*
 * Keeps the bought names in a record obtained from SaveManager, behind one instance that outlives
 * scene changes. Both methods fetch the record on each call, and without a SaveManager nothing
 * counts as bought.
 */
#include "save/store_save.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "save/save_manager.h"

namespace game {

void StoreSave::Awake() {
  if (Instance && Instance.get() != this) {
    world()->Destroy(gameObject());
    return;
  }
  Instance = this;
  world()->DontDestroyOnLoad(gameObject());
}

void StoreSave::AddToSave(const std::string& NameConf) {
  if (!SaveManager::Instance) {
    Log::Error("StoreSave: no SaveManager in the scene; the purchase is not recorded", this);
    return;
  }
  _save = &SaveManager::Instance->GetSave<SaveUnlockedCells>();
  auto& names = _save->NameCells;
  if (std::find(names.begin(), names.end(), NameConf) != names.end()) return;
  names.push_back(NameConf);
  // Reached only when a name was added, so buying again does not mark the record as changed.
  _save->NeedSave = true;
}

bool StoreSave::CheckSave(const std::string& NameConf) {
  if (!SaveManager::Instance) return false;
  _save = &SaveManager::Instance->GetSave<SaveUnlockedCells>();
  const auto& names = _save->NameCells;
  return std::find(names.begin(), names.end(), NameConf) != names.end();
}

}  // namespace game
