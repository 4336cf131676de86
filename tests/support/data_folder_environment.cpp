// Every test process starts with the application's data folder inside a temp folder of its own, so
// a test that makes the game write there (a screenshot key, a save) without choosing a folder never
// writes into the folder it was started from — the source tree, when run by hand.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/app_paths.h"

namespace game::test {
namespace {

class DataFolderEnvironment : public ::testing::Environment {
 public:
  // Named after the process and made only by what writes there: the prefs kill test's children are
  // killed before any teardown, and must leave nothing behind.
  void SetUp() override {
    _folder = std::filesystem::temp_directory_path() / ("game-test-data-" + std::to_string(getpid()));
    SetDataFolder(_folder);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(_folder, ec);
  }

 private:
  std::filesystem::path _folder;
};

[[maybe_unused]] ::testing::Environment* const kDataFolder =
    ::testing::AddGlobalTestEnvironment(new DataFolderEnvironment);

}  // namespace
}  // namespace game::test
