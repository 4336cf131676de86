#include "save/save_manager.h"

#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "save/save_text.h"

namespace game {

void SaveManager::Awake() {
  if (Instance && Instance.get() != this) {
    world()->Destroy(gameObject());
    return;
  }
  Instance = this;
  world()->DontDestroyOnLoad(gameObject());
}

void SaveManager::Update() {
  if (Instance.get() == this) Flush();
}

void SaveManager::OnApplicationQuit() {
  if (Instance.get() == this) Flush();
}

void SaveManager::Flush() {
  for (auto& [type, record] : Saves)
    if (record->NeedSave) Save(type);
}

void SaveManager::Save(std::type_index type) {
  ISaveData& record = *Saves.at(type);
  // Cleared before the text is made: a change flagged later this frame goes with the next flush.
  record.NeedSave = false;
  Prefs::SetString("save_" + std::string(record.FullName()), WriteSaveText(record));
}

bool SaveManager::ReadStored(const std::string& key, ISaveData& record) {
  const std::string text = Prefs::GetString(key, {});
  std::string error;
  if (Prefs::Store().KindOf(key) != PrefStore::Kind::String) {
    error = Prefs::Store().Describe(key) + " instead of a text";
  } else if (ReadSaveText(text, record, error)) {
    Log::Error(text);
    return true;
  }
  // An unreadable value can be anything (megabytes of it): the line names the key and the reason.
  KeepUnreadable(key, error);
  return false;
}

void SaveManager::KeepUnreadable(const std::string& key, const std::string& reason) {
  // An earlier unreadable value keeps its backup: the next one goes to ".corrupt2", and so on.
  const std::string backup = Prefs::Store().KeepAside(key);
  Log::ErrorF(
      "SaveManager: the record under \"{}\" cannot be read ({}); its stored value is kept under \"{}\" and "
      "a fresh record is used",
      key, reason, backup);
}

}  // namespace game
