#include "platform/prefs/browser_storage.h"

#include "platform/prefs/pref_store.h"
#include "platform/prefs/prefs.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <string>
#endif

namespace game {

#ifdef __EMSCRIPTEN__

void SaveBrowserStorageOnCommit(PrefStore& store) {
  // The page runs one save at a time and logs and retries a failed one.
  store.SetCommitListener([] { EM_ASM({ Module.saveStorage(); }); });
}

// The page's hooks on the store, for its console and the browser test: the same values the game
// reads and writes, committed and saved at the end of the frame.
extern "C" {
EMSCRIPTEN_KEEPALIVE int web_pref_get_int(const char* key, int fallback) { return Prefs::GetInt(key, fallback); }
EMSCRIPTEN_KEEPALIVE void web_pref_set_int(const char* key, int value) { Prefs::SetInt(key, value); }
EMSCRIPTEN_KEEPALIVE const char* web_pref_get_string(const char* key) {
  static std::string value;
  value = Prefs::GetString(key, "");
  return value.c_str();
}
}

#else

void SaveBrowserStorageOnCommit(PrefStore&) {}

#endif

}  // namespace game
