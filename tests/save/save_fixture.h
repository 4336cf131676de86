#pragma once
// A headless world with an in-memory preference store installed and stepped at the frame's end.

#include <memory>

#include "platform/prefs/prefs.h"
#include "support/test_world.h"

namespace game::test {

class SaveFixture {
 public:
  SaveFixture() { CommitPrefsEachFrame(tw.world); }

  std::unique_ptr<PrefStore> store = PrefStore::OpenInMemory();
  PrefsInstallScope scope{*store};
  TestWorld tw;
};

}  // namespace game::test
