#pragma once
// Prefs: the game's face of the preference store. Game code reads and writes integers and strings
// by key through these static calls; they go to the process-wide installed PrefStore.
//
// Frame boundary: the installed store commits the writes of a frame when the frame ends. The app
// calls CommitPrefsEachFrame(world) once, which hooks the world's end-of-frame phase; code without
// a world (tools, some tests) calls Prefs::EndFrame() itself.
//
// Main thread only.

#include <string>
#include <string_view>

#include "platform/prefs/pref_store.h"

namespace game {

class World;

class Prefs {
 public:
  // The integer under `key`, or `fallback` when absent or stored as a string.
  static int GetInt(std::string_view key, int fallback = 0);
  static void SetInt(std::string_view key, int value);
  // The string under `key`, or `fallback` when absent or stored as an integer.
  static std::string GetString(std::string_view key, std::string_view fallback = {});
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  // Ends the frame of the installed store (see PrefStore::EndFrame).
  static void EndFrame();

  // Makes `store` the process-wide store; null removes it. The caller keeps ownership and must
  // uninstall it before destroying it. Without an installed store, a memory-only one is used and
  // an error is logged once.
  static void Install(PrefStore* store);
  // The installed store, or the memory-only fallback.
  static PrefStore& Store();
};

// Installs a store for the lifetime of the scope and removes it after (tests).
class PrefsInstallScope {
 public:
  explicit PrefsInstallScope(PrefStore& store) { Prefs::Install(&store); }
  ~PrefsInstallScope() { Prefs::Install(nullptr); }
  PrefsInstallScope(const PrefsInstallScope&) = delete;
  PrefsInstallScope& operator=(const PrefsInstallScope&) = delete;
};

// Ends the installed store's frame at the end of each of `world`'s frames. Calling it again for the
// same world does nothing.
void CommitPrefsEachFrame(World& world);

}  // namespace game
