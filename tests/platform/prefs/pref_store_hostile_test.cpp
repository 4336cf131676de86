// The preference store against files edited or damaged by hand: hostile rows, wrong schemas,
// flipped bits, files that cannot be written. Whatever can still be read is kept.

#include <fcntl.h>
#include <fmt/format.h>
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
#include "support/run_sql.h"

namespace game {
namespace {

using test::RunSql;
using test::TempFolder;

TEST(PrefStoreHostile, EventIdsAtTheEndOfTheIntegersAreNumberedAgain) {
  TempFolder dir;
  const auto file = dir / PrefStore::kFileName;
  {
    auto store = PrefStore::Open(dir.path);
    store->AppendEvent(10, "GameStarted", R"({"level":"A"})");
    store->AppendEvent(20, "GameFinished", R"({"level":"A"})");
  }
  RunSql(file,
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
    RunSql(dir / PrefStore::kFileName, c.sql);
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

// ---------------------------------------------------------------- values of the wrong kind

// The stored value of one key as SQL shows it ('text', 5, 2.5, X'01', NULL), and its type.
std::string StoredSql(const std::filesystem::path& file, const std::string& key) {
  sqlite3* db = nullptr;
  std::string out = "(none)";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT quote(value) || ' ' || typeof(value) FROM prefs WHERE key = ?1", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(s) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

// "Money" as an edited file or an old tool may have left it. A value that is not an integer is
// copied, as it is, to "Money.corrupt" and named in one error line before the default (100)
// replaces it; the game's next purchase then works from 100, and the copy stays.
TEST(PrefStoreHostile, AValueThatIsNotAnIntegerIsKeptAsideBeforeTheDefaultReplacesIt) {
  struct Case {
    const char* stored;  // SQL literal
    int read;
    const char* logged;  // how the error line names the value; null: read as it is, no line
  };
  const Case cases[] = {
      {"5000", 5000, nullptr},
      {"'5000'", 5000, nullptr},
      {"'-12'", -12, nullptr},
      {"2147483647", 2147483647, nullptr},
      {"'5000 '", 100, "the text \"5000 \""},
      {"'1e3'", 100, "the text \"1e3\""},
      {"''", 100, "the text \"\""},
      {"'99999999999'", 100, "the text \"99999999999\""},
      {"5000.5", 100, "the real number 5000.5"},
      {"5000.0", 100, "the real number 5000"},
      {"X'0102FF'", 100, "a blob of 3 bytes"},
      {"NULL", 100, "NULL"},
      {"9999999999", 100, "the integer 9999999999"},
      {"-2147483649", 100, "the integer -2147483649"},
  };
  std::string table = "stored | read | Money after | Money.corrupt after\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TempFolder dir;
    const auto file = dir / PrefStore::kFileName;
    PrefStore::Open(dir.path).reset();
    RunSql(file, std::string("INSERT INTO prefs(key, value) VALUES('Money', ") + c.stored + ")");
    const std::string before = StoredSql(file, "Money");
    LogCapture log(true);
    {
      auto store = PrefStore::Open(dir.path);
      EXPECT_EQ(store->GetInt("Money", 100), c.read);
      EXPECT_EQ(store->GetInt("Money", 100), c.read) << "the second read is the same";
      if (c.logged) {
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << "once, however often it is read";
        EXPECT_EQ(
            log.Count(LogLevel::Error, std::string("prefs: \"Money\" holds ") + c.logged +
                                           ", which is not a 32-bit integer; it is kept under \"Money.corrupt\" and "
                                           "replaced by the default 100"),
            1)
            << (log.entries.empty() ? "" : log.entries[0].text);
      } else {
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
      }
    }
    const std::string after = StoredSql(file, "Money"), copy = StoredSql(file, "Money.corrupt");
    if (c.logged) {
      EXPECT_EQ(copy, before) << "kept exactly as it was stored";
      EXPECT_EQ(after, "100 integer");
    } else {
      EXPECT_EQ(after, before) << "a value read as it is is not rewritten";
      EXPECT_EQ(copy, "(none)");
    }
    table += fmt::format("{} | {} | {} | {}\n", before, c.read, after, copy);
    LogCapture quiet(true);
    EXPECT_EQ(PrefStore::Open(dir.path)->GetInt("Money", 100), c.read);
    EXPECT_EQ(quiet.Count(LogLevel::Error), 0) << "the next start finds the default and says nothing";
  }
  std::printf("[ figures  ] typed reads of \"Money\" (default 100):\n%s", table.c_str());
}

// ---------------------------------------------------------------- a folder that cannot be written

// Makes a folder read-only, even for root (the immutable flag stops it from making files in it).
bool MakeFolderReadOnly(const std::filesystem::path& folder, bool on) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An immutable folder's permissions cannot change: they go first on the way in, last on the way out.
  if (on) fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, ec);
  bool ok = !ec;
  if (::geteuid() == 0) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    ok = ok && fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) ::close(fd);
  }
  if (!on) fs::permissions(folder, fs::perms::owner_all, ec);
  return ok && !ec;
}

// Every file with its size and a hash of its bytes; the log's index (-shm) is shared memory that
// readers mark their reads in, and only its size counts.
std::string FolderListing(const std::filesystem::path& folder) {
  std::string out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    out += name + ":" + std::to_string(std::filesystem::file_size(e.path()));
    if (!name.ends_with("-shm")) out += ":" + std::to_string(std::hash<std::string>{}(test::ReadFile(e.path())));
    out += "\n";
  }
  return out;
}

// A data folder that cannot be written, after a clean quit (the store is all in prefs.db) or after a
// kill (the last commits are still in the log beside it): the stored progress is read and shown,
// the game says once that progress will not be saved, nothing in the folder changes, and once the
// folder can be written again the next start finds everything as it was.
TEST(PrefStoreHostile, AFolderThatCannotBeWrittenShowsTheStoredProgressAndChangesNothing) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "after a kill" : "after a clean quit");
    TempFolder dir;
    const auto folder = dir / "data";
    {
      auto store = PrefStore::Open(folder);
      store->SetInt("Money", 500);
      store->SetInt("LevelsProgress", 5);
      store->SetString("save_StoreSave+SaveUnlockedCells", R"({"NameCells": ["SwordFire"]})");
      store->AppendEvent(1, "GameStarted", "{}");
      ASSERT_TRUE(store->Flush());
      if (killed) {
        // The files as a killed game leaves them: the commits are in the log, not yet in prefs.db.
        std::filesystem::create_directories(dir / "killed");
        for (const char* name : {"prefs.db", "prefs.db-wal", "prefs.db-shm"})
          std::filesystem::copy_file(folder / name, dir / "killed" / name);
      }
    }
    const auto data = killed ? dir / "killed" : folder;
    if (!MakeFolderReadOnly(data, true)) GTEST_SKIP() << "cannot make a folder read-only here";
    struct Restore {
      std::filesystem::path folder;
      ~Restore() { MakeFolderReadOnly(folder, false); }
    } restore{data};
    const std::string before = FolderListing(data);
    LogCapture log(true);
    {
      auto store = PrefStore::Open(data);
      EXPECT_FALSE(store->persistent());
      EXPECT_TRUE(store->readOnly());
      EXPECT_EQ(store->GetInt("Money", 100), 500);
      EXPECT_EQ(store->GetInt("LevelsProgress", 0), 5);
      EXPECT_EQ(store->GetString("save_StoreSave+SaveUnlockedCells", ""), R"({"NameCells": ["SwordFire"]})");
      EXPECT_EQ(store->events().size(), 1u);
      store->SetInt("Money", 510);  // played on: kept in memory
      store->EndFrame();
      EXPECT_EQ(store->GetInt("Money", 100), 510);
      EXPECT_TRUE(store->Flush());
    }
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("cannot be written (the folder is read-only"));
    EXPECT_TRUE(log.Contains("progress will not be saved"));
    EXPECT_EQ(FolderListing(data), before) << "nothing written, made or removed";

    MakeFolderReadOnly(data, false);
    LogCapture later(true);
    auto store = PrefStore::Open(data);
    EXPECT_TRUE(store->persistent());
    EXPECT_EQ(store->GetInt("Money", 100), 500);
    EXPECT_EQ(store->GetInt("LevelsProgress", 0), 5);
    EXPECT_EQ(later.Count(LogLevel::Error), 0);
  }
}

}  // namespace
}  // namespace game
