// The preference store on a disk that is small or fills up: the write-ahead log never fills a
// small disk by itself, and when another program fills it, saving stops with one line, keeps the
// newest state in memory, and stores it with one line once the disk has room again.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/core/log.h"
#include "platform/prefs/pref_store.h"
#include "support/byte_budget_vfs.h"
#include "support/temp_folder.h"

namespace game {
namespace {

using test::ByteBudgetVfs;
using test::TempFolder;

// One frame of a game's writes: the coins, the level, a save record of a few kilobytes that
// changes, and now and then an analytics event.
void PlayFrame(PrefStore& store, int frame) {
  store.SetInt("Money", 100 + frame);
  store.SetInt("LevelsText", frame / 10);
  store.SetString("save_StoreSave+SaveUnlockedCells", std::string(3000, 'a' + frame % 26) + std::to_string(frame));
  if (frame % 10 == 0) store.AppendEvent(frame, "GameStarted", "{\"level\":\"" + std::to_string(frame / 10) + "\"}");
  store.EndFrame();
}

std::string Listing(const std::vector<PrefStore::Value>& values) {
  std::string out;
  for (const auto& v : values) out += v.key + "=" + (v.isInt ? std::to_string(v.number) : v.text) + "\n";
  return out;
}

std::string EventIds(const PrefStore& store) {
  std::string out;
  for (const StoredEvent& e : store.events()) out += std::to_string(e.id) + " ";
  return out;
}

// 160 KB holds the store's file, its log and the log's index only if the log is kept small: a log
// folded into the file only every thousand pages filled this disk within a few dozen frames and
// then never stored anything again.
TEST(PrefStoreDiskFull, TheLogNeverFillsASmallDiskByItself) {
  TempFolder dir;
  ByteBudgetVfs disk(160 * 1024);
  LogCapture log;
  {
    auto store = PrefStore::Open(dir.path);
    ASSERT_TRUE(store->persistent());
    for (int frame = 1; frame <= 400; ++frame) PlayFrame(*store, frame);
    EXPECT_TRUE(store->Flush());
  }
  EXPECT_EQ(disk.refusals(), 0);
  EXPECT_LE(disk.largestWal(), PrefStore::kWalLimitBytes + 32 * 1024);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_EQ(PrefStore::Open(dir.path)->GetInt("Money", 0), 500);
}

class DiskFills : public ::testing::TestWithParam<PrefCommits> {};

// Another program takes every byte the disk frees for a while, then frees its own. Meanwhile the
// game goes on: coins, records, events, and the delivery of some events.
TEST_P(DiskFills, SavingStopsOnceAndResumesWithTheNewestState) {
  TempFolder dir;
  ByteBudgetVfs disk(64 << 20);
  LogCapture log;
  std::vector<PrefStore::Value> atQuit;
  std::string eventsAtQuit;
  {
    auto store = PrefStore::Open(dir.path, GetParam());
    for (int frame = 1; frame <= 30; ++frame) PlayFrame(*store, frame);
    ASSERT_TRUE(store->Flush());
    const std::uint64_t committed = store->committedFrame();

    disk.SetBudget(0);  // full: nothing may grow
    for (int frame = 31; frame <= 150; ++frame) {
      PlayFrame(*store, frame);
      if (frame == 100) store->RemoveEventsThrough(store->events()[store->events().size() - 3].id);
      if (frame % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));  // retries come due
    }
    EXPECT_GT(disk.refusals(), 0);
    EXPECT_EQ(store->committedFrame(), committed) << "nothing was stored while the disk was full";
    EXPECT_EQ(store->GetInt("Money", 0), 250) << "memory holds the newest state";

    disk.SetBudget(64 << 20);
    for (int frame = 151; frame <= 160; ++frame) PlayFrame(*store, frame);
    ASSERT_TRUE(store->Flush());
    atQuit = store->Snapshot();
    eventsAtQuit = EventIds(*store);
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("prefs: saving stopped: a commit to"));
  EXPECT_EQ(log.Count(LogLevel::Info), 1);
  EXPECT_TRUE(log.Contains("prefs: saving resumed"));

  auto reopened = PrefStore::Open(dir.path);
  EXPECT_EQ(Listing(reopened->Snapshot()), Listing(atQuit));
  EXPECT_EQ(EventIds(*reopened), eventsAtQuit);
  // The events delivered while the disk was full never reached the file, but their ids are used.
  EXPECT_EQ(reopened->AppendEvent(0, "GameStarted", "{}"), 17);
}

INSTANTIATE_TEST_SUITE_P(Commits, DiskFills, ::testing::Values(PrefCommits::WriterThread, PrefCommits::OnGameThread),
                         [](const auto& p) {
                           return p.param == PrefCommits::WriterThread ? "WriterThread" : "OnGameThread";
                         });

}  // namespace
}  // namespace game
