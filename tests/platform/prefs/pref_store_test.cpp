#include "platform/prefs/pref_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>

#include "platform/core/log.h"
#include "support/case_names.h"
#include "support/run_sql.h"
#include "support/temp_folder.h"

namespace game {
namespace {

using test::ReadFile;
using test::RunSql;
using test::TempFolder;
using test::WriteFile;

// Keys and values that break text-built SQL or naive string handling.
const std::string kAwkwardKeys[] = {
    "Money", "it's", "'; DROP TABLE prefs; --", "a\"b\\c", "ключ", std::string("nul\0key", 7), ""};

TEST(PrefStore, ValuesOfBothTypesReadBackAfterReopen) {
  TempFolder dir;
  {
    auto store = PrefStore::Open(dir.path);
    ASSERT_TRUE(store->persistent());
    int i = 0;
    for (const std::string& key : kAwkwardKeys) {
      store->SetInt(key + "#i", i);
      store->SetString(key + "#s", key + " value 'quoted' " + std::to_string(i));
      ++i;
    }
    store->SetInt("gone", 5);
    store->EndFrame();
    store->DeleteKey("gone");
    store->SetString("retyped", "text");
    store->SetInt("retyped", 7);
  }  // closing flushes
  auto store = PrefStore::Open(dir.path);
  int i = 0;
  for (const std::string& key : kAwkwardKeys) {
    EXPECT_EQ(store->GetInt(key + "#i", -1), i) << key;
    EXPECT_EQ(store->GetString(key + "#s", "?"), key + " value 'quoted' " + std::to_string(i)) << key;
    ++i;
  }
  EXPECT_FALSE(store->HasKey("gone"));
  EXPECT_EQ(store->GetInt("retyped", 0), 7);
  EXPECT_EQ(store->KeyCount(), 2 * std::size(kAwkwardKeys) + 1);
}

TEST(PrefStore, ReadingTheOtherTypeOrAMissingKeyGivesTheDefault) {
  auto store = PrefStore::OpenInMemory();
  store->SetInt("n", 3);
  store->SetString("s", "x");
  EXPECT_EQ(store->GetString("n", "def"), "def");
  EXPECT_EQ(store->GetInt("missing", -9), -9);
  EXPECT_EQ(store->GetString("missing", "d"), "d");
  EXPECT_FALSE(store->HasKey("missing"));
  EXPECT_EQ(store->KeyCount(), 2u);
  store->DeleteKey("n");
  EXPECT_FALSE(store->HasKey("n"));
  EXPECT_EQ(store->GetInt("n", 1), 1);
}

// Reads the file with a connection of its own, as another process would after a crash.
std::optional<long long> StoredInt(const std::filesystem::path& file, const std::string& key) {
  sqlite3* db = nullptr;
  std::optional<long long> out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(s) == SQLITE_ROW) out = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

TEST(PrefStore, AFrameIsCommittedAsOneTransactionInWalWithFullSync) {
  TempFolder dir;
  auto store = PrefStore::Open(dir.path);
  for (int i = 1; i <= 60; ++i) store->SetInt("counter", i);
  EXPECT_EQ(StoredInt(store->path(), "counter"), std::nullopt);  // nothing leaves before the frame ends
  ASSERT_TRUE(store->Flush());
  EXPECT_EQ(StoredInt(store->path(), "counter"), 60);
  EXPECT_EQ(store->committedFrame(), store->frame());
  const PrefWriterStats stats = store->writerStats();
  EXPECT_EQ(stats.commits, 1);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store->path().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
  sqlite3_finalize(s);
  sqlite3_close(db);
}

// ---------------------------------------------------------------- damaged files

std::string ValidDatabaseBytes(const TempFolder& dir) {
  const auto folder = dir / "source";
  {
    auto store = PrefStore::Open(folder);
    for (int i = 0; i < 300; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
  }
  return ReadFile(folder / PrefStore::kFileName);
}

struct DamageCase {
  const char* name;
  std::string (*make)(const std::string& valid);
  bool keysSurvive;  // some of the 300 keys can still be read
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << test::CaseLabel(c); }

const DamageCase kDamage[] = {
    {"NotADatabase", [](const std::string&) { return std::string("this is a text file, not a database\n"); }, false},
    {"TruncatedToHalf", [](const std::string& v) { return v.substr(0, v.size() / 2); }, true},
    {"TruncatedInsideTheHeader", [](const std::string& v) { return v.substr(0, 60); }, false},
    {"PagesOverwritten",
     [](const std::string& v) {
       std::string d = v;
       for (std::size_t i = 4096 + 8; i < d.size() && i < 4096 * 6; i += 7) d[i] = static_cast<char>(0xA5);
       return d;
     },
     true},
};

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, IsMovedAsideAndWhatCanStillBeReadIsCarriedOver) {
  TempFolder dir;
  LogCapture log;
  const std::string damaged = GetParam().make(ValidDatabaseBytes(dir));
  const auto folder = dir / "data";
  std::filesystem::create_directories(folder);
  WriteFile(folder / PrefStore::kFileName, damaged);
  {
    auto store = PrefStore::Open(folder);
    ASSERT_TRUE(store->persistent());
    EXPECT_EQ(store->KeyCount() > 0, GetParam().keysSurvive) << store->KeyCount();
    for (int i = 0; i < 300; ++i) {
      if (store->HasKey("key" + std::to_string(i))) {
        EXPECT_EQ(store->GetString("key" + std::to_string(i), ""), std::string(200, 'a' + i % 26)) << i;
      }
    }
    store->SetInt("after", 1);
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("moved it to"));
  std::vector<std::filesystem::path> aside;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().starts_with("prefs-corrupt-") && e.path().extension() == ".db")
      aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), damaged);  // kept byte for byte, never deleted
  EXPECT_EQ(PrefStore::Open(folder)->GetInt("after", 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedFile, ::testing::ValuesIn(kDamage),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PrefStore, AZeroLengthFileReadsAsEmpty) {
  TempFolder dir;
  LogCapture log;
  WriteFile(dir / PrefStore::kFileName, "");
  {
    auto store = PrefStore::Open(dir.path);
    EXPECT_TRUE(store->persistent());
    EXPECT_EQ(store->KeyCount(), 0u);
    store->SetInt("x", 2);
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_EQ(PrefStore::Open(dir.path)->GetInt("x", 0), 2);
}

TEST(PrefStore, AFolderThatCannotBeMadeKeepsValuesInMemory) {
  TempFolder dir;
  LogCapture log;
  WriteFile(dir / "file", "x");
  auto store = PrefStore::Open(dir / "file" / "sub");
  EXPECT_FALSE(store->persistent());
  store->SetInt("x", 1);
  store->EndFrame();
  EXPECT_EQ(store->GetInt("x", 0), 1);
  EXPECT_TRUE(store->Flush());
  EXPECT_TRUE(log.Contains("memory only"));
}

// ---------------------------------------------------------------- failed commits

// The writer thread, and the game thread where there are no threads (the web build): both keep a
// failed commit's writes and store them once the disk takes them again.
class FailedCommit : public ::testing::TestWithParam<PrefCommits> {};

TEST_P(FailedCommit, KeepsTheWritesAndRetriesThem) {
  TempFolder dir;
  LogCapture log;
  std::atomic<bool> diskFull{false};
  {
    auto store = PrefStore::Open(dir.path, GetParam());
    store->SetCommitFaultHook([&] { return diskFull ? SQLITE_FULL : SQLITE_OK; });
    store->SetInt("a", 1);
    store->SetString("kept", "before");
    ASSERT_TRUE(store->Flush());
    const std::uint64_t committed = store->committedFrame();

    diskFull = true;
    store->SetInt("a", 2);
    store->SetInt("b", 20);
    store->EndFrame();
    store->SetInt("a", 3);
    store->DeleteKey("b");
    store->SetInt("c", 30);
    EXPECT_FALSE(store->Flush(std::chrono::milliseconds(2000)));
    EXPECT_EQ(store->committedFrame(), committed);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);  // the failure once, and the flush that could not finish
    EXPECT_TRUE(log.Contains("database or disk is full"));
    EXPECT_EQ(store->GetInt("a", 0), 3);  // memory keeps the values
    // Nothing stored before the failure is lost.
    EXPECT_EQ(StoredInt(store->path(), "a"), 1);
    std::string error;
    EXPECT_EQ(PrefStore::OpenExisting(store->path(), error)->GetString("kept", ""), "before");

    diskFull = false;
    store->SetInt("d", 40);
    ASSERT_TRUE(store->Flush());
    EXPECT_TRUE(log.Contains("stored again"));
    EXPECT_EQ(store->writerStats().failedCommits >= 1, true);
  }
  auto store = PrefStore::Open(dir.path, GetParam());
  EXPECT_EQ(store->GetInt("a", 0), 3);
  EXPECT_FALSE(store->HasKey("b"));
  EXPECT_EQ(store->GetInt("c", 0), 30);
  EXPECT_EQ(store->GetInt("d", 0), 40);
  EXPECT_EQ(store->GetString("kept", ""), "before");
}

INSTANTIATE_TEST_SUITE_P(Commits, FailedCommit, ::testing::Values(PrefCommits::WriterThread, PrefCommits::OnGameThread),
                         [](const auto& p) {
                           return p.param == PrefCommits::WriterThread ? "WriterThread" : "OnGameThread";
                         });

// Without a writer thread the frame's writes are in the file when EndFrame returns, and the
// commit listener (the web build's save of the browser's copy) hears of each commit; a failing
// store does not retry before its retry time, so a frame never waits on a broken disk.
TEST(PrefStore, OnTheGameThreadEachFrameIsCommittedWhenItEnds) {
  TempFolder dir;
  LogCapture log;
  auto store = PrefStore::Open(dir.path, PrefCommits::OnGameThread);
  int commits = 0, attempts = 0;
  bool diskFull = false;
  store->SetCommitListener([&] { ++commits; });
  store->SetCommitFaultHook([&] {
    ++attempts;
    return diskFull ? SQLITE_FULL : SQLITE_OK;
  });
  store->SetInt("Money", 12);
  store->EndFrame();
  EXPECT_EQ(StoredInt(store->path(), "Money"), 12);
  EXPECT_EQ(store->committedFrame(), store->frame());
  store->EndFrame();  // nothing written: no commit
  EXPECT_EQ(commits, 1);

  diskFull = true;
  store->SetInt("Money", 13);
  store->EndFrame();
  store->SetInt("Money", 14);
  store->EndFrame();  // within the retry time: queued, not tried
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_EQ(StoredInt(store->path(), "Money"), 12);

  diskFull = false;
  ASSERT_TRUE(store->Flush());
  EXPECT_EQ(StoredInt(store->path(), "Money"), 14);
  EXPECT_EQ(commits, 2);
  EXPECT_TRUE(log.Contains("stored again"));
}

// A game that never reaches the analytics service keeps only the newest events, in memory and in
// the file, so a long offline session does not grow without end.
TEST(PrefStore, AFullAnalyticsQueueDropsItsOldestEvents) {
  TempFolder dir;
  const auto cap = static_cast<std::int64_t>(PrefStore::kMaxQueuedEvents);
  {
    LogCapture log;
    auto store = PrefStore::Open(dir.path);
    for (std::int64_t i = 0; i < cap + 3; ++i) {
      store->AppendEvent(i, "GameStarted", "{}");
      if (i == cap / 2) store->EndFrame();
    }
    ASSERT_EQ(store->events().size(), PrefStore::kMaxQueuedEvents);
    EXPECT_EQ(store->events().front().id, 4);
    EXPECT_EQ(store->events().back().id, cap + 3);
    EXPECT_EQ(log.Count(LogLevel::Info), 1);
    EXPECT_TRUE(log.Contains("the oldest are dropped"));
  }
  auto store = PrefStore::Open(dir.path);
  ASSERT_EQ(store->events().size(), PrefStore::kMaxQueuedEvents);
  EXPECT_EQ(store->events().front().id, 4);
  EXPECT_EQ(store->AppendEvent(0, "GameStarted", "{}"), cap + 4);
  EXPECT_EQ(store->events().front().id, 5);
}

// The analytics service counts an event once by its id: an id handed out twice in one folder
// would make it drop a new event as a copy of an old one. Ids go on after the queue was delivered
// and emptied, in a file written before ids were remembered, and after a salvage that may have
// lost the newest events.
TEST(PrefStore, AnEventIdIsNeverHandedOutTwiceInOneFolder) {
  LogCapture log;
  {
    SCOPED_TRACE("the whole queue delivered");
    TempFolder dir;
    {
      auto store = PrefStore::Open(dir.path);
      for (int i = 0; i < 3; ++i) store->AppendEvent(i, "GameStarted", "{}");
      store->EndFrame();
      store->RemoveEventsThrough(3);
    }
    auto store = PrefStore::Open(dir.path);
    EXPECT_TRUE(store->events().empty());
    EXPECT_EQ(store->AppendEvent(9, "GameStarted", "{}"), 4);
  }
  {
    SCOPED_TRACE("a file from before ids were remembered");
    TempFolder dir;
    RunSql(dir / PrefStore::kFileName,
           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value); "
           "CREATE TABLE analytics_events(id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL, name TEXT NOT NULL, "
           "data TEXT NOT NULL); "
           "INSERT INTO analytics_events VALUES(5, 50, 'GameStarted', '{}'), (6, 60, 'GameFinished', '{}')");
    {
      auto store = PrefStore::Open(dir.path);
      ASSERT_EQ(store->events().size(), 2u);
      EXPECT_EQ(store->events()[1].timeMs, 60);
      EXPECT_EQ(store->AppendEvent(70, "GameStarted", "{}"), 7);
      store->EndFrame();
      store->RemoveEventsThrough(7);
    }
    EXPECT_EQ(PrefStore::Open(dir.path)->AppendEvent(0, "GameStarted", "{}"), 8);
  }
  {
    SCOPED_TRACE("after a salvage");
    TempFolder dir;
    {
      auto store = PrefStore::Open(dir.path);
      for (int i = 1; i <= 10; ++i) store->AppendEvent(i, "GameStarted", "{}");
      store->EndFrame();
      store->RemoveEventsThrough(8);
    }
    std::string bytes = ReadFile(dir / PrefStore::kFileName);
    bytes.replace(0, 100, std::string(100, 'x'));  // the header: SQLite can read nothing
    WriteFile(dir / PrefStore::kFileName, bytes);
    constexpr std::int64_t kNext = 10 + PrefStore::kSalvageEventIdGap + 1;
    {
      auto store = PrefStore::Open(dir.path);
      ASSERT_TRUE(store->persistent());
      EXPECT_EQ(store->events().size(), 2u) << "9 and 10 read from the pages";
    }
    auto store = PrefStore::Open(dir.path);  // no new event before this start: the floor was stored
    EXPECT_EQ(store->AppendEvent(0, "GameStarted", "{}"), kNext);
  }
}

}  // namespace
}  // namespace game
