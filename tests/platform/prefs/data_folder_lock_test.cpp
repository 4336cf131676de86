#include "platform/prefs/data_folder_lock.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/prefs/data_folder.h"
#include "platform/prefs/pref_store.h"
#include "support/temp_folder.h"

namespace game {
namespace {

using Status = DataFolderLock::Status;

// The lock is taken on an open file, so a second lock in this same process meets the first just
// as a second game would.
TEST(DataFolderLock, IsHeldByOneAtATimeAndItsFileBlocksNothing) {
  test::TempFolder dir;
  {
    DataFolderLock first(dir.path);
    EXPECT_EQ(first.status(), Status::Held);
    DataFolderLock second(dir.path);
    EXPECT_EQ(second.status(), Status::InUse);
    DataFolderLock moved = std::move(first);
    EXPECT_EQ(DataFolderLock(dir.path).status(), Status::InUse) << "moving keeps the lock";
  }
  ASSERT_TRUE(std::filesystem::exists(dir / DataFolderLock::kFileName)) << "the file stays";
  EXPECT_EQ(DataFolderLock(dir.path).status(), Status::Held) << "released when its holder goes";
}

// A second game touches nothing in the folder: no store is opened, so nothing is moved aside,
// numbered again or made.
TEST(DataFolderLock, ASecondGameOnTheFolderOpensNoStore) {
  test::TempFolder dir;
  DataFolderLock running(dir.path);
  ASSERT_EQ(running.status(), Status::Held);
  test::WriteFile(dir / PrefStore::kFileName, "not a database: a second game must not move it aside");
  LogCapture log;
  EXPECT_EQ(OpenGamePrefs(dir.path.string()), GamePrefsStatus::InUseElsewhere);
  EXPECT_TRUE(CloseGamePrefs());
  EXPECT_EQ(test::ReadFile(dir / PrefStore::kFileName), "not a database: a second game must not move it aside");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 2);

  running = DataFolderLock();
  EXPECT_EQ(OpenGamePrefs(dir.path.string()), GamePrefsStatus::Saving);
  EXPECT_TRUE(CloseGamePrefs());
}

}  // namespace
}  // namespace game
