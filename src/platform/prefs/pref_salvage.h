#pragma once
// Salvage of a damaged preference store: every key and analytics event that can still be read from
// a file that failed its checks, to carry into the fresh store that replaces it.
//
// First through SQLite, row by row, stepping over rows it cannot read; when SQLite cannot read the
// file at all (a damaged header or schema), by scanning the file's table pages for rows shaped like
// the store's. Never writes to the file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs/pref_store.h"

namespace game {

struct SalvagedValue {
  std::string key;
  bool isInt = false;
  int number = 0;
  std::string text;
};

struct SalvagedPrefs {
  std::vector<SalvagedValue> values;  // one per key
  std::vector<StoredEvent> events;    // by increasing id, one per id
  std::int64_t highestEventId = 0;    // the highest event id the file recorded as used, when read
  bool fromPages = false;             // read by scanning pages: values may be older than the last ones
};

SalvagedPrefs SalvagePrefs(const std::filesystem::path& file);

}  // namespace game
