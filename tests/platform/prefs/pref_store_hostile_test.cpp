// The preference store against files edited or damaged by hand: hostile rows, wrong schemas,
// flipped bits, files that cannot be written. Whatever can still be read is kept.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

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

// 306 keys as the game keeps them: counters and save records.
void FillLikeTheGame(PrefStore& store) {
  for (int i = 0; i < 153; ++i) {
    store.SetInt("counter_" + std::to_string(i), i * 7);
    store.SetString("save_" + std::to_string(i), R"({"NameCells": ["Sword_)" + std::to_string(i) + R"("]})");
  }
}

std::filesystem::path AsideFile(const std::filesystem::path& folder) {
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().starts_with("prefs-corrupt-") && e.path().extension() == ".db") return e.path();
  return {};
}

TEST(PrefStoreHostile, AFlippedBitLosesOnlyTheRowsItTouches) {
  TempFolder dir;
  {
    auto store = PrefStore::Open(dir / "source");
    FillLikeTheGame(*store);
  }
  const std::string valid = test::ReadFile(dir / "source" / PrefStore::kFileName);
  std::uint32_t state = 12345;  // a fixed sequence of positions
  int movedAside = 0;
  std::size_t fewest = 306;
  for (int trial = 0; trial < 100; ++trial) {
    state = state * 1664525u + 1013904223u;
    const std::size_t bit = state % (valid.size() * 8);
    std::string damaged = valid;
    damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
    const auto folder = dir / ("trial" + std::to_string(trial));
    std::filesystem::create_directories(folder);
    test::WriteFile(folder / PrefStore::kFileName, damaged);
    LogCapture log(true);
    auto store = PrefStore::Open(folder);
    ASSERT_TRUE(store->persistent()) << "trial " << trial;
    const bool aside = !AsideFile(folder).empty();
    movedAside += aside;
    if (aside) {
      EXPECT_EQ(test::ReadFile(AsideFile(folder)), damaged) << "kept byte for byte";
    }
    fewest = std::min(fewest, store->KeyCount());
    EXPECT_GE(store->KeyCount(), 300u) << "trial " << trial << ", bit " << bit;
  }
  std::printf("[ figures  ] 100 single-bit flips: %d moved aside, fewest keys kept %zu of 306\n", movedAside, fewest);
}

TEST(PrefStoreHostile, TablesThatAreNotTheStoresAreMovedAsideWithTheirKeys) {
  struct Case {
    const char* label;
    const char* sql;
    const char* why;
  };
  const Case cases[] = {
      {"other columns",
       "ALTER TABLE prefs RENAME TO old; CREATE TABLE prefs(key TEXT PRIMARY KEY, value, extra); "
       "INSERT INTO prefs SELECT key, value, 0 FROM old; DROP TABLE old",
       "the table \"prefs\" has the columns (key,value,extra) instead of (key,value)"},
      {"prefs a view", "ALTER TABLE prefs RENAME TO old; CREATE VIEW prefs AS SELECT key, value FROM old",
       "the file holds a view \"prefs\" that is not the store's"},
      {"aborting trigger", "CREATE TRIGGER no BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END",
       "the file holds a trigger \"no\" that is not the store's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder dir;
    {
      auto store = PrefStore::Open(dir.path);
      store->SetInt("Money", 250);
      store->SetString("save_player", "{}");
    }
    Sql(dir / PrefStore::kFileName, c.sql);
    LogCapture log(true);
    {
      auto store = PrefStore::Open(dir.path);
      ASSERT_TRUE(store->persistent()) << "not memory-only on every run";
      EXPECT_EQ(store->GetInt("Money", 0), 250);
      EXPECT_EQ(store->GetString("save_player", ""), "{}");
      store->SetInt("Money", 260);
      EXPECT_TRUE(store->Flush());
    }
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NE(log.entries[0].text.find(c.why), std::string::npos) << log.entries[0].text;
    EXPECT_NE(log.entries[0].text.find("carried the 2 keys and 0 analytics events"), std::string::npos);
    EXPECT_FALSE(AsideFile(dir.path).empty());
    EXPECT_EQ(PrefStore::Open(dir.path)->GetInt("Money", 0), 260);
  }
}

// Makes `file` read-only even for root (which ignores permission bits): the immutable flag.
bool MakeReadOnly(const std::filesystem::path& file, bool on) {
  bool ok = true;
  if (::geteuid() == 0) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) ::close(fd);
  }
  std::error_code ec;
  std::filesystem::permissions(file,
                               on ? std::filesystem::perms::owner_read
                                  : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               ec);
  return ok;
}

TEST(PrefStoreHostile, AReadOnlyFileIsFoundAtOpenAndItsValuesAreRead) {
  TempFolder dir;
  {
    auto store = PrefStore::Open(dir.path);
    store->SetInt("Money", 250);
  }
  if (!MakeReadOnly(dir / PrefStore::kFileName, true)) GTEST_SKIP() << "cannot make a file read-only here";
  struct Restore {
    std::filesystem::path file;
    ~Restore() { MakeReadOnly(file, false); }
  } restore{dir / PrefStore::kFileName};
  LogCapture log(true);
  auto store = PrefStore::Open(dir.path);
  EXPECT_FALSE(store->persistent());
  EXPECT_EQ(store->GetInt("Money", 0), 250);
  ASSERT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("cannot be written (the file is read-only)"));
  store->SetInt("Money", 300);
  store->EndFrame();
  EXPECT_TRUE(store->Flush());
  EXPECT_EQ(log.Count(LogLevel::Error), 1) << "nothing more at the commits";
}

TEST(PrefStoreHostile, AZeroLengthFileSaysSoInOneLine) {
  TempFolder dir;
  test::WriteFile(dir / PrefStore::kFileName, "");
  LogCapture log(true);
  auto store = PrefStore::Open(dir.path);
  EXPECT_TRUE(store->persistent());
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].text, "prefs: \"" + (dir / PrefStore::kFileName).string() +
                                     "\" is empty (0 bytes): a first start cut short; starting with an empty store");
}

TEST(PrefStoreHostile, AFailingCommitIsRetriedWithAGrowingDelayNotEveryFrame) {
  TempFolder dir;
  LogCapture log(true);
  auto store = PrefStore::Open(dir.path);
  std::atomic<int> attempts{0};
  store->SetCommitFaultHook([&] {
    ++attempts;
    return SQLITE_FULL;
  });
  for (int frame = 0; frame < 60; ++frame) {  // 1.2 s of frames that each write
    store->SetInt("frame", frame);
    store->EndFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // 250 ms, then 500 ms: the first try and two retries, where every frame used to try once.
  EXPECT_LE(attempts.load(), 4);
  EXPECT_GE(attempts.load(), 2);
  store->SetCommitFaultHook(nullptr);
  EXPECT_TRUE(store->Flush()) << "quitting retries at once";
  EXPECT_EQ(store->GetInt("frame", 0), 59);
}

TEST(PrefStoreHostile, ACheckpointThatFailsAtQuitIsLogged) {
  TempFolder dir;
  const auto file = dir / PrefStore::kFileName;
  LogCapture log(true);
  sqlite3* reader = nullptr;
  {
    auto store = PrefStore::Open(dir.path);
    store->SetInt("Money", 1);
    ASSERT_TRUE(store->Flush());
    // A reader in the middle of a read keeps the log from being emptied.
    ASSERT_EQ(sqlite3_open(file.c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM prefs;", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("prefs: the checkpoint of \"" + file.string() + "\" at quit failed ("));
  EXPECT_EQ(PrefStore::Open(dir.path)->GetInt("Money", 0), 1) << "the write was committed all the same";
}

TEST(PrefStoreHostile, ReadingOnlyWritesNothing) {
  TempFolder dir;
  {
    auto store = PrefStore::Open(dir.path);
    store->AppendEvent(1, "GameStarted", "{}");
  }
  auto listing = [&] {
    std::string out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
      out += e.path().filename().string() + ":" + std::to_string(e.file_size()) + ":" +
             std::to_string(std::filesystem::last_write_time(e.path()).time_since_epoch().count()) + "\n";
    return out;
  };
  const std::string before = listing();
  const std::string bytes = test::ReadFile(dir / PrefStore::kFileName);
  std::string error;
  auto store = PrefStore::OpenExisting(dir / PrefStore::kFileName, error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->events().size(), 1u);
  store.reset();
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(test::ReadFile(dir / PrefStore::kFileName), bytes);
}

}  // namespace
}  // namespace game
