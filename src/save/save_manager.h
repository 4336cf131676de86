#pragma once
// SaveManager: the one record of each save-record type. The first lookup of a type reads its
// record from the preference store, where it is kept as JSON text under "save_" and the type's
// full name, or creates a fresh record; owners change records in place and raise NeedSave, and
// once per frame every flagged record is written back.

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/prefs/prefs.h"
#include "platform/scene/behaviour.h"
#include "save/save_data.h"

namespace game {

class SaveManager : public Behaviour {
 public:
  SaveManager() = default;
  // A copy starts with no records of its own.
  SaveManager(const SaveManager& other) : Behaviour(other) {}

  static inline Ref<SaveManager> Instance;

  // The records looked up or created since the game started.
  std::unordered_map<std::type_index, std::unique_ptr<ISaveData>> Saves;

  // The one record of type T, read or created on the first call; later calls return the same one.
  template <class T>
  T& GetSave();
  // True when the preference store holds T's key, whatever is in memory.
  template <class T>
  bool HasSave() const {
    return Prefs::HasKey(KeyOf<T>());
  }
  // Deletes T's key from the store and forgets its record; the next GetSave makes a fresh one.
  // The forgotten record stays alive for the run, because its owner may still hold it and change
  // it in place; it is simply never written again.
  template <class T>
  void ClearSave() {
    Prefs::DeleteKey(KeyOf<T>());
    if (auto it = Saves.find(typeid(T)); it != Saves.end()) {
      _cleared.push_back(std::move(it->second));
      Saves.erase(it);
    }
  }

  // The store key of a record type.
  template <class T>
  static std::string KeyOf() {
    return "save_" + std::string(T::kFullName);
  }

  void Awake() override;
  void Update() override;
  // Writes what was flagged after the last frame's flush, so nothing flagged is lost at quit.
  void OnApplicationQuit() override;

 private:
  template <class T>
  T* Load();
  void Save(std::type_index type);
  void Flush();
  // Reads the stored text under `key` into `record`; false when there is none that can be read.
  bool ReadStored(const std::string& key, ISaveData& record);
  // Keeps an unreadable stored value under key + ".corrupt" so that nothing stored is destroyed.
  void KeepUnreadable(const std::string& key, const std::string& reason);

  // Records taken out of Saves by ClearSave: kept, never flushed.
  std::vector<std::unique_ptr<ISaveData>> _cleared;
};

template <class T>
T& SaveManager::GetSave() {
  if (auto it = Saves.find(typeid(T)); it != Saves.end()) return static_cast<T&>(*it->second);
  if (T* loaded = Load<T>()) return *loaded;
  auto fresh = std::make_unique<T>();
  T& record = *fresh;
  Saves.emplace(typeid(T), std::move(fresh));
  record.NeedSave = true;
  return record;
}

template <class T>
T* SaveManager::Load() {
  const std::string key = KeyOf<T>();
  if (!Prefs::HasKey(key)) return nullptr;
  auto record = std::make_unique<T>();
  if (!ReadStored(key, *record)) return nullptr;
  T* out = record.get();
  Saves.emplace(typeid(T), std::move(record));
  return out;
}

}  // namespace game
