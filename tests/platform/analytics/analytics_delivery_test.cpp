// Delivery of the analytics queue: what a batch line carries, when batches go, what each answer
// does to the queue, the back-off, the player's consent, and that only events on disk are posted.
// The transport is a fake answered by the test, so every case is deterministic.

#include "platform/analytics/analytics_delivery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "platform/analytics/analytics.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "support/temp_folder.h"

namespace game {
namespace {

using Json = nlohmann::json;

// Records each post as its lines; the test answers the one in flight.
class FakeTransport : public AnalyticsTransport {
 public:
  // Kept outside the transport because the delivery owns the transport and destroys it; the
  // fixture holds this record, so posts and counts stay readable from one delivery to the next.
  struct Shared {
    std::vector<std::vector<Json>> posts;
    std::optional<int> answer;  // set: the post in flight ends with this status
    bool inFlight = false;
    int cancels = 0;
    int unanswered = 0;
  };
  explicit FakeTransport(Shared& shared) : _s(shared) {}

  // Runs the real FormatBatch on the first `count` events and cuts the body at each newline, so a
  // last line without its newline would be missing from the record. A line that is not JSON makes
  // the parse throw, which fails the test.
  bool Post(const std::deque<StoredEvent>& events, std::size_t count, const BatchContext& context) override {
    EXPECT_FALSE(_s.inFlight) << "one post at a time";
    std::string body;
    FormatBatch(body, std::vector<StoredEvent>(events.begin(), events.begin() + static_cast<long>(count)), context);
    std::vector<Json> lines;
    for (std::size_t at = 0, end; (end = body.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(Json::parse(body.substr(at, end - at)));
    _s.posts.push_back(std::move(lines));
    _s.inFlight = true;
    return true;
  }
  // Gives an answer once: the status and the flight are both cleared, so the next post waits for
  // an answer of its own.
  bool Poll(DeliveryAnswer& answer) override {
    if (!_s.inFlight || !_s.answer) return false;
    answer = {};
    answer.status = *_s.answer;
    _s.answer.reset();
    _s.inFlight = false;
    return true;
  }
  // Also drops a status that is set but not yet polled, or the next post would end with it.
  void Cancel() override {
    ++_s.cancels;
    _s.inFlight = false;
    _s.answer.reset();
  }
  // Replies at once instead of sleeping; false means a post is in flight and the test has set no
  // answer for it.
  bool Wait(std::chrono::milliseconds) override { return !_s.inFlight || _s.answer.has_value(); }
  void PostUnanswered(const std::deque<StoredEvent>&, std::size_t, const BatchContext&) override { ++_s.unanswered; }

 private:
  Shared& _s;
};

class DeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Analytics::SetClock([this] { return nowMs; });
  }
  // The clock lambda points at this fixture, so it is removed before the fixture is destroyed.
  void TearDown() override { Analytics::SetClock(nullptr); }

  AnalyticsDelivery& Start(PrefStore& s) {
    DeliverySettings settings;
    settings.seed = 7;
    delivery = std::make_unique<AnalyticsDelivery>(s, std::make_unique<FakeTransport>(net), settings);
    return *delivery;
  }
  // One frame of play: the store's end of frame, then the delivery's.
  void Frame(double seconds = 1.0 / 60) {
    // The store goes first so that events queued since the last frame can be committed before the
    // delivery looks for something to post.
    Prefs::Store().EndFrame();
    delivery->Update(seconds);
  }
  // The delivery learns of a status only by polling, so a frame follows at once.
  void Answer(int status) {
    net.answer = status;
    Frame();
  }
  // Levels run from "0" to n-1 in each call, which lets a test tell which events a batch holds.
  void Queue(int n) {
    for (int i = 0; i < n; ++i) Analytics::GameStarted(std::to_string(i));
  }

  std::int64_t nowMs = 1717236000123;  // 2024-06-01T10:00:00.123Z
  LogCapture log;
  std::unique_ptr<PrefStore> store = PrefStore::OpenInMemory();
  PrefsInstallScope scope{*store};
  FakeTransport::Shared net;
  // Declared last and so destroyed first, while the store and the record in `net` that it refers
  // to still exist.
  std::unique_ptr<AnalyticsDelivery> delivery;
};

TEST_F(DeliveryTest, ALineCarriesTheEventWithItsIdsTimeBuildAndPlatform) {
  Analytics::StartSession("b1d");
  Analytics::GameFinished(true, 3.0f, "4");
  StoredEvent hostile{9, 0, "GameStarted", R"({"event_id":"forged","level":"1"})"};
  StoredEvent notJson{10, 0, "GameStarted", "{broken"};
  Start(*store);
  // A single event is enough for a post on the first update, without a full batch or 30 s of play.
  Frame();
  ASSERT_EQ(net.posts.size(), 1u);
  const Json& line = net.posts[0][0];
  const std::string install = Prefs::GetString(Analytics::kInstallIdKey);
  const std::string session = line["session_id"];
  EXPECT_EQ(install.size(), 32u);
  EXPECT_EQ(session.size(), 32u);
  EXPECT_NE(session, install);
  // The 1 is the store id of the first event in a new store.
  EXPECT_EQ(line["event_id"], install + "-" + session + "-1");
  EXPECT_EQ(line["install_id"], install);
  EXPECT_EQ(line["time"], "2024-06-01T10:00:00.123Z");
  EXPECT_EQ(line["event"], "GameFinished");
  EXPECT_EQ(line["success"], true);
  EXPECT_EQ(line["score"], 3.0);
  EXPECT_EQ(line["level"], "4");
  EXPECT_EQ(line["build"], "b1d");
  EXPECT_EQ(line["platform"], std::string(AnalyticsPlatform()));
  EXPECT_FALSE(line.contains("session")) << "the session is sent as session_id only";

  // Rows an edited file may hold: their fields never replace the delivery's, and text that is not
  // JSON is sent as text.
  std::string body;
  const BatchContext context{"abc", "linux"};
  FormatBatch(body, std::vector<StoredEvent>{hostile, notJson}, context);
  const auto newline = body.find('\n');
  const Json forged = Json::parse(body.substr(0, newline));
  EXPECT_EQ(forged["event_id"], "abc-9") << "an event without a session is <install>-<store id>";
  EXPECT_EQ(forged["level"], "1");
  // The minus 2 leaves out the newline between the two lines and the one that ends the body.
  const Json broken = Json::parse(body.substr(newline + 1, body.size() - newline - 2));
  EXPECT_EQ(broken["data"], "{broken");
  EXPECT_EQ(broken["event_id"], "abc-10");
  Analytics::EndSession();
}

TEST_F(DeliveryTest, AFullBatchGoesAtOnceTheRestEveryThirtySecondsOfPlay) {
  Start(*store);
  Queue(150);
  Frame();
  ASSERT_EQ(net.posts.size(), 1u);
  EXPECT_EQ(net.posts[0].size(), 100u) << "at most 100 events a post";
  Frame();
  EXPECT_EQ(store->events().size(), 150u) << "nothing leaves the queue before the answer";
  Answer(200);
  EXPECT_EQ(store->events().size(), 50u);
  Queue(1);
  // 28 s stays under the limit; the 2 s frame below brings the wait to 30.
  for (int i = 0; i < 28; ++i) Frame(1.0);
  EXPECT_EQ(net.posts.size(), 1u) << "a batch that is not full waits for 30 s of play";
  Frame(2);
  ASSERT_EQ(net.posts.size(), 2u);
  EXPECT_EQ(net.posts[1].size(), 51u);
  // The first batch took levels 0 to 99, so the oldest event left is level 100; the 50 left over
  // and the new one make 51.
  EXPECT_EQ(net.posts[1].front()["level"], "100");
  Answer(204);
  EXPECT_TRUE(store->events().empty());
  EXPECT_EQ(delivery->stats().delivered, 151);

  // Going to the background posts at once.
  Queue(2);
  // Gives the store its chance to commit the two events, which SendNow can then post without a
  // full batch or a wait.
  Frame();
  delivery->SendNow();
  EXPECT_EQ(net.posts.size(), 3u);
}

// A 2xx removes the batch as delivered. 400, 413 and 422 refuse the batch itself, so it is dropped
// with an error line rather than sent again. The other statuses, 0 included, keep it for another
// try and log no error.
TEST_F(DeliveryTest, EachAnswerKeepsDropsOrRemovesTheBatch) {
  const struct {
    int status;
    bool leaves;  // the batch leaves the queue
    bool error;   // an error line is logged
  } cases[] = {{200, true, false}, {202, true, false},  {400, true, true},   {413, true, true},   {422, true, true},
               {0, false, false},  {500, false, false}, {503, false, false}, {404, false, false}, {429, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    auto fresh = PrefStore::OpenInMemory();
    PrefsInstallScope installed(*fresh);
    log.Clear();
    Start(*fresh);
    Queue(3);
    Frame();
    Answer(c.status);
    EXPECT_EQ(fresh->events().empty(), c.leaves);
    EXPECT_EQ(log.Count(LogLevel::Error), c.error ? 1 : 0);
    // The delivery refers to `fresh`, which ends with this pass of the loop, so the delivery must
    // go first.
    delivery.reset();
  }
}

TEST_F(DeliveryTest, FailuresBackOffWithJitterUpToFiveMinutesAndOneLineEachWay) {
  Start(*store);
  Queue(5);
  Frame();
  // The longest wait after a failure, in seconds: 2, 4, 8 and so on to 256 at the eighth, then 300
  // from the ninth on, since 512 is over the cap. Jitter may shorten a wait to half of it, never
  // lengthen it.
  double expected = 2;
  for (int failure = 1; failure <= 12; ++failure) {
    SCOPED_TRACE(failure);
    Answer(failure % 2 ? 0 : 503);
    const double wait = delivery->stats().retryInSeconds;
    EXPECT_GE(wait, expected / 2);
    EXPECT_LE(wait, expected);
    const std::size_t posts = net.posts.size();
    // 0.98 and then 0.03 of the wait make 1.01, so the retry falls between the two frames with a
    // little room for rounding.
    Frame(wait * 0.98);
    EXPECT_EQ(net.posts.size(), posts) << "no post before the wait is over";
    Frame(wait * 0.03);
    EXPECT_EQ(net.posts.size(), posts + 1);
    expected = std::min(expected * 2, 300.0);
  }
  EXPECT_EQ(store->events().size(), 5u) << "a failing collector loses nothing";
  Answer(200);
  EXPECT_TRUE(store->events().empty());
  EXPECT_EQ(log.Count(LogLevel::Info), 2) << "one line when it fails, one when it works again";
  EXPECT_TRUE(log.Contains("delivering again after 12 failed posts"));
}

TEST_F(DeliveryTest, TurningConsentOffStopsAtOnceAndForgetsTheQueue) {
  Start(*store);
  Queue(4);
  Frame();
  ASSERT_TRUE(net.inFlight);
  const std::string firstInstall = Prefs::GetString(Analytics::kInstallIdKey);
  Analytics::SetConsent(false);
  // SetConsent itself empties the queue and removes the install id, before a frame runs; the post
  // in flight is cancelled by the delivery's next update.
  EXPECT_TRUE(store->events().empty());
  EXPECT_FALSE(Prefs::HasKey(Analytics::kInstallIdKey));
  Frame();
  EXPECT_EQ(net.cancels, 1) << "the post in flight is abandoned";
  Queue(3);
  EXPECT_TRUE(store->events().empty()) << "nothing is queued while off";
  // 40 s is past the 30 s wait, so the silence comes from the consent and not from the timer.
  for (int i = 0; i < 40; ++i) Frame(1.0);
  delivery->SendNow();
  delivery->Finish();
  EXPECT_EQ(net.posts.size(), 1u) << "nothing is posted while off";

  Analytics::SetConsent(true);
  Queue(1);
  Frame();
  ASSERT_EQ(net.posts.size(), 2u);
  EXPECT_NE(net.posts[1][0]["install_id"], firstInstall) << "a new install id after the player opted in again";
}

TEST_F(DeliveryTest, OnlyEventsOnDiskArePosted) {
  test::TempFolder dir;
  auto disk = PrefStore::Open(dir.path);
  Prefs::Install(disk.get());
  std::atomic<bool> diskFull = true;
  disk->SetCommitFaultHook([&] { return diskFull ? 13 /* SQLITE_FULL */ : 0; });
  Start(*disk);
  Queue(2);
  for (int i = 0; i < 40; ++i) Frame(1.0);
  EXPECT_TRUE(net.posts.empty()) << "events and the install id wait for their commit";
  diskFull = false;
  // The commit that failed until now goes through, and the next update may post both events.
  ASSERT_TRUE(disk->Flush());
  Frame();
  ASSERT_EQ(net.posts.size(), 1u);
  EXPECT_EQ(net.posts[0].size(), 2u);

  // Quit: the answer in flight is taken, and the last frame's events are committed and posted.
  Queue(1);
  // The 200 ends the post of two events. Finish then commits and posts the event queued above
  // without a frame; that post gets no answer, and Finish still returns.
  net.answer = 200;
  delivery->Finish();
  ASSERT_EQ(net.posts.size(), 2u);
  EXPECT_EQ(net.posts[1].size(), 1u);
  // The delivery goes before the store it refers to, and the store is uninstalled before it
  // closes.
  delivery.reset();
  Prefs::Install(nullptr);
}

}  // namespace
}  // namespace game
