/*
 * Checks that analytics events survive in the store's file and leave it only when a sink has taken
 * them. Events are queued through the installed PrefStore, the store is closed, and the same
 * folder is then read back by PrintAnalytics or by a reopened store. Closing matters, since it
 * flushes what is still waiting. A clock set by the fixture makes the printed times exact.
 */
#include "platform/analytics/analytics.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "support/temp_folder.h"

namespace game {
namespace {

// Everything `print` wrote to a FILE.
template <class F>
std::string Captured(F print) {
  std::FILE* f = std::tmpfile();
  print(f);
  // A stream that was written to must be repositioned before it is read, and reading has to start
  // at the first byte.
  std::rewind(f);
  std::string out;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  std::fclose(f);
  return out;
}

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Analytics::SetClock([this] { return nowMs; });
  }
  void TearDown() override { Analytics::SetClock(nullptr); }

  std::int64_t nowMs = 1717236000123;  // 2024-06-01T10:00:00.123Z
  test::TempFolder dir;
};

TEST_F(AnalyticsTest, EventsAreQueuedDurablyAndPrintedAsJsonLines) {
  {
    auto store = PrefStore::Open(dir.path);
    PrefsInstallScope scope(*store);
    Analytics::GameStarted("3");
    // 61 s later, so the next events print 10:01:01 instead of 10:00:00.
    nowMs += 61000;
    Analytics::GameFinished(true, 12, "3");
    // The quotes and the newline must come out escaped, or this event would break the rule of one
    // line each.
    Analytics::GameFinished(false, -1, "say \"hi\"\n");
  }  // closing the store flushes the queue
  const std::string printed = Captured([&](std::FILE* f) { EXPECT_EQ(PrintAnalytics(dir.path.string(), f), 0); });
  EXPECT_EQ(printed,
            "{\"id\":1,\"time\":\"2024-06-01T10:00:00.123Z\",\"event\":\"GameStarted\",\"level\":\"3\"}\n"
            "{\"id\":2,\"time\":\"2024-06-01T10:01:01.123Z\",\"event\":\"GameFinished\",\"success\":true,"
            "\"score\":12,\"level\":\"3\"}\n"
            "{\"id\":3,\"time\":\"2024-06-01T10:01:01.123Z\",\"event\":\"GameFinished\",\"success\":false,"
            "\"score\":-1,\"level\":\"say \\\"hi\\\"\\n\"}\n");
}

// Claims the first n events as delivered, however many it is offered, and notes how many it saw.
class AcceptFirst : public AnalyticsSink {
 public:
  explicit AcceptFirst(std::size_t n) : _n(n) {}
  std::size_t Upload(std::span<const StoredEvent> events) override {
    seen = events.size();
    return _n;
  }
  std::size_t seen = 0;

 private:
  std::size_t _n;
};

TEST_F(AnalyticsTest, DeliveredEventsLeaveTheQueueForGood) {
  {
    auto store = PrefStore::Open(dir.path);
    PrefsInstallScope scope(*store);
    Analytics::GameStarted("0");
    Analytics::GameStarted("1");
    Analytics::GameStarted("2");
    store->EndFrame();
    AcceptFirst sink(2);
    EXPECT_EQ(Analytics::Deliver(sink), 2u);
    EXPECT_EQ(sink.seen, 3u);
    ASSERT_EQ(store->events().size(), 1u);
    // Ids 1 and 2 have left and 3 is still queued, so this one becomes 4, also after the reopening
    // below.
    Analytics::GameStarted("3");  // ids keep increasing after a delivery
  }
  auto store = PrefStore::Open(dir.path);
  ASSERT_EQ(store->events().size(), 2u);
  EXPECT_EQ(store->events()[0].id, 3);
  EXPECT_EQ(store->events()[0].data, R"({"level":"2"})");
  EXPECT_EQ(store->events()[1].id, 4);
  AcceptFirst none(0);
  // Deliver takes its events from the installed store, so the reopened one is installed first.
  PrefsInstallScope scope(*store);
  EXPECT_EQ(Analytics::Deliver(none), 0u);
  EXPECT_EQ(store->events().size(), 2u);
}

TEST_F(AnalyticsTest, PrintingAMissingOrUnreadableFileChangesNothing) {
  // A missing folder counts as an empty queue: result 0, no output, and the folder is not created.
  std::string printed = Captured([&](std::FILE* f) { EXPECT_EQ(PrintAnalytics((dir / "none").string(), f), 0); });
  EXPECT_EQ(printed, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "none"));

  test::WriteFile(dir / PrefStore::kFileName, "garbage, not a database");
  std::string errors;
  // The inner capture collects the error stream and the outer one the normal output, to show that
  // the message goes only to the former.
  printed = Captured([&](std::FILE* out) {
    errors = Captured([&](std::FILE* err) { EXPECT_EQ(PrintAnalytics(dir.path.string(), out, err), 1); });
  });
  EXPECT_EQ(printed, "");
  EXPECT_NE(errors.find("cannot read the analytics queue"), std::string::npos);
  EXPECT_EQ(test::ReadFile(dir / PrefStore::kFileName), "garbage, not a database");
}

}  // namespace
}  // namespace game
