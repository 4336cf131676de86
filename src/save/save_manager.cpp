#include "save/save_manager.h"

#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "save/save_text.h"

namespace game {
namespace {

// The store reads a key of the other type as the default: only an integer gives the same answer
// for two different defaults.
bool HoldsInt(const std::string& key) { return Prefs::GetInt(key, 0) == Prefs::GetInt(key, 1); }

bool SameValue(const std::string& a, const std::string& b) {
  if (HoldsInt(a) != HoldsInt(b)) return false;
  return HoldsInt(a) ? Prefs::GetInt(a, 0) == Prefs::GetInt(b, 0) : Prefs::GetString(a) == Prefs::GetString(b);
}

}  // namespace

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
  if (HoldsInt(key)) {
    error = "an integer instead of a text";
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
  std::string backup = key + ".corrupt";
  for (int n = 2; Prefs::HasKey(backup) && !SameValue(backup, key); ++n) backup = key + ".corrupt" + std::to_string(n);
  if (HoldsInt(key))
    Prefs::SetInt(backup, Prefs::GetInt(key, 0));
  else
    Prefs::SetString(backup, Prefs::GetString(key, {}));
  Log::ErrorF(
      "SaveManager: the record under \"{}\" cannot be read ({}); its stored value is kept under \"{}\" and "
      "a fresh record is used",
      key, reason, backup);
}

}  // namespace game
