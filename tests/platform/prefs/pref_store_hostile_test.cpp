// The preference store against files edited or damaged by hand: hostile rows, wrong schemas,
// flipped bits, files that cannot be written. Whatever can still be read is kept.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "platform/core/log.h"
#include "platform/prefs/pref_store.h"
#include "platform/prefs/temp_folder.h"

namespace game {
namespace {

using test::TempFolder;

// Runs SQL on a closed store's file.
void Sql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

TEST(PrefStoreHostile, EventIdsAtTheEndOfTheIntegersAreNumberedAgain) {
  TempFolder dir;
  const auto file = dir / PrefStore::kFileName;
  {
    auto store = PrefStore::Open(dir.path);
    store->AppendEvent(10, "GameStarted", R"({"level":"A"})");
    store->AppendEvent(20, "GameFinished", R"({"level":"A"})");
  }
  Sql(file,
      "UPDATE analytics_events SET id = 9223372036854775807 WHERE id = 2; "
      "UPDATE analytics_events SET id = 9223372036854775806 WHERE id = 1");
  LogCapture log(true);
  {
    auto store = PrefStore::Open(dir.path);
    EXPECT_EQ(log.Count(LogLevel::Error, "prefs: \"" + file.string() +
                                             "\": the analytics queue's ids reach 9223372036854775807; numbering its "
                                             "2 events again from 1"),
              1);
    ASSERT_EQ(store->events().size(), 2u);
    EXPECT_EQ(store->events()[0].id, 1);
    EXPECT_EQ(store->events()[1].id, 2);
    EXPECT_EQ(store->AppendEvent(30, "GameStarted", "{}"), 3);
  }
  auto store = PrefStore::Open(dir.path);
  ASSERT_EQ(store->events().size(), 3u);
  EXPECT_EQ(store->events()[0].timeMs, 10);
  EXPECT_EQ(store->events()[2].id, 3);
  EXPECT_EQ(store->events()[2].timeMs, 30);
}

}  // namespace
}  // namespace game
