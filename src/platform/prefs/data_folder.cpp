#include "platform/prefs/data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/core/log.h"
#include "platform/prefs/browser_storage.h"
#include "platform/prefs/prefs.h"

namespace game {
namespace {

std::unique_ptr<PrefStore> g_gameStore;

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

bool OpenGamePrefs(std::string_view dataDirOption) {
  CloseGamePrefs();
  g_gameStore = PrefStore::Open(ResolveDataFolder(dataDirOption));
  SaveBrowserStorageOnCommit(*g_gameStore);
  Prefs::Install(g_gameStore.get());
  return g_gameStore->persistent();
}

bool CloseGamePrefs() {
  if (!g_gameStore) return true;
  const bool stored = g_gameStore->Flush();
  Prefs::Install(nullptr);
  g_gameStore.reset();
  return stored;
}

}  // namespace game
