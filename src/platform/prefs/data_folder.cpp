#include "platform/prefs/data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/core/log.h"
#include "platform/prefs/browser_storage.h"
#include "platform/prefs/data_folder_lock.h"
#include "platform/prefs/prefs.h"

namespace game {
namespace {

std::unique_ptr<PrefStore> g_gameStore;
DataFolderLock g_folderLock;

bool Set(const char* v) { return v && *v; }

}  // namespace

std::filesystem::path ResolveDataFolder(std::string_view dataDirOption,
                                        const std::function<const char*(const char*)>& getEnv) {
  auto env = [&](const char* name) -> const char* { return getEnv ? getEnv(name) : std::getenv(name); };
  if (!dataDirOption.empty()) return std::filesystem::path(dataDirOption);
  if (const char* v = env(kDataDirEnv); Set(v)) return std::filesystem::path(v);
  if (const char* v = env("XDG_DATA_HOME"); Set(v) && v[0] == '/') return std::filesystem::path(v) / kGameFolderName;
  const char* home = env("HOME");
  if (!Set(home)) {
    const passwd* pw = getpwuid(getuid());
    home = pw && Set(pw->pw_dir) ? pw->pw_dir : nullptr;
  }
  if (!home) {
    Log::Error("prefs: no home folder is known; keeping the data folder in the current folder");
    return std::filesystem::path(kGameFolderName);
  }
  return std::filesystem::path(home) / ".local" / "share" / kGameFolderName;
}

GamePrefsStatus OpenGamePrefs(std::string_view dataDirOption) {
  CloseGamePrefs();
  const std::filesystem::path folder = ResolveDataFolder(dataDirOption);
  // The lock comes before the store: a second game must not even open the file (opening can
  // move a damaged file aside or renumber the analytics queue).
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!ec) {
    g_folderLock = DataFolderLock(folder);
    if (g_folderLock.status() == DataFolderLock::Status::InUse) return GamePrefsStatus::InUseElsewhere;
    // A folder that cannot be written gets a store that writes nothing, so two games on it
    // cannot overwrite each other; anything else is worth a line.
    if (g_folderLock.status() == DataFolderLock::Status::Unavailable && ::access(folder.c_str(), W_OK) == 0)
      Log::ErrorF("prefs: cannot lock the data folder \"{}\" ({}); a second game on it would not be stopped",
                  folder.string(), g_folderLock.error());
  }
  g_gameStore = PrefStore::Open(folder);
  SaveBrowserStorageOnCommit(*g_gameStore);
  Prefs::Install(g_gameStore.get());
  return g_gameStore->persistent() ? GamePrefsStatus::Saving : GamePrefsStatus::NotSaving;
}

bool CloseGamePrefs() {
  if (!g_gameStore) return true;
  const bool stored = g_gameStore->Flush();
  Prefs::Install(nullptr);
  g_gameStore.reset();
  // Released only once the store's last checkpoint is done.
  g_folderLock = DataFolderLock();
  return stored;
}

}  // namespace game
