/*
 * Forwards static preference calls to the installed store, looked up afresh on every call, or to
 * an in-memory fallback when none is installed.
 */
#include "platform/prefs/prefs.h"

#include <memory>

#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace game {
namespace {

PrefStore* g_installed = nullptr;

PrefStore& Fallback() {
  // Built on the first call only, so the error is logged once and later calls find the values
  // written earlier.
  static std::unique_ptr<PrefStore> store = [] {
    Log::Error("prefs: no preference store is open; values are kept in memory only");
    return PrefStore::OpenInMemory();
  }();
  return *store;
}

// Hooks the end of the world's frames once per world.
class PrefsFrameCommit final : public WorldService {
 public:
  explicit PrefsFrameCommit(World& world) {
    // Captures no store: the one installed when the phase runs gets its frame ended.
    world.AddPhaseHook(Phase::EndOfFrame, [] { Prefs::EndFrame(); });
  }
};

}  // namespace

PrefStore& Prefs::Store() { return g_installed ? *g_installed : Fallback(); }
// Only swaps the pointer; the previous store's pending writes are neither committed nor carried
// over here.
void Prefs::Install(PrefStore* store) { g_installed = store; }

int Prefs::GetInt(std::string_view key, int fallback) { return Store().GetInt(key, fallback); }
void Prefs::SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
std::string Prefs::GetString(std::string_view key, std::string_view fallback) {
  return Store().GetString(key, fallback);
}
void Prefs::SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
bool Prefs::HasKey(std::string_view key) { return Store().HasKey(key); }
void Prefs::DeleteKey(std::string_view key) { Store().DeleteKey(key); }
void Prefs::EndFrame() { Store().EndFrame(); }

// Requesting the service is enough, as its constructor adds the hook.
void CommitPrefsEachFrame(World& world) { world.GetService<PrefsFrameCommit>(); }

}  // namespace game
