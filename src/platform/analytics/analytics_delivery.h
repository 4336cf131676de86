#pragma once
// AnalyticsDelivery: sends the analytics queue (analytics.h) to the game's collector in batches,
// and removes a batch from the queue only once the collector has answered 2xx.
//
// When: a full batch (100 events) at once; otherwise what is queued every 30 s of play; right
// away when the app goes to the background or quits. Only events whose commit to the store is
// acknowledged are sent: a crash may lose the last frame's events, but never after the collector
// has them under an id a restarted game would hand out again.
//
// Answers: 2xx removes the batch. 400, 413, 415 and 422 say the collector can never take it: the
// batch is dropped and logged. Anything else (no answer, 5xx, 404, 429, ...) keeps it and waits
// before the next post, doubling the wait from 2 s of play up to 5 min, each wait jittered by up
// to half so that many phones coming back online do not post in step. One failure and the
// recovery are logged, not every retry.
//
// The game thread never waits on the network: the transport posts elsewhere and Update polls it.
// A frame that does not post allocates nothing. The player's consent is read each frame: off
// cancels the post in flight and leaves nothing queued.
//
// Game thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "platform/analytics/analytics_batch.h"
#include "platform/analytics/analytics_transport.h"

namespace game {

class PrefStore;
class World;

struct DeliverySettings {
  std::size_t batchEvents = 100;               // most events in one post
  std::size_t batchBytes = 256 * 1024;         // most bytes of event data in one post (at least one event)
  double intervalSeconds = 30;                 // of play between posts of a batch that is not full
  double firstRetrySeconds = 2;                // of play before the first retry; doubles each failure
  double longestRetrySeconds = 300;            // the cap of that wait
  std::chrono::milliseconds finishWait{2000};  // the most Finish waits at quit
  std::uint32_t seed = 0;                      // of the retry jitter; 0: from the system's random source
};

// What has happened so far, for tests, benchmarks and the log.
struct DeliveryStats {
  std::int64_t posts = 0;      // batches handed to the transport
  std::int64_t delivered = 0;  // events the collector took
  std::int64_t refused = 0;    // events dropped because the collector refused their batch
  std::int64_t failures = 0;   // posts without a 2xx or refusing answer
  int failuresInARow = 0;      // since the last success
  double retryInSeconds = 0;   // wait chosen after the last failure
  int lastStatus = 0;          // of the last answer (0: none came)
};

class AnalyticsDelivery {
 public:
  // Delivers `store`'s queue through `transport`. Makes the install id when the store has none.
  AnalyticsDelivery(PrefStore& store, std::unique_ptr<AnalyticsTransport> transport, DeliverySettings settings = {});
  ~AnalyticsDelivery();
  AnalyticsDelivery(const AnalyticsDelivery&) = delete;
  AnalyticsDelivery& operator=(const AnalyticsDelivery&) = delete;

  // One frame of play, `playSeconds` long, after the store's end of frame: takes the answer of
  // the post in flight, and posts the next batch when one is due. Never waits.
  void Update(double playSeconds);
  // Posts what is queued now, as if a batch were due (the app goes to the background).
  void SendNow();
  // The page is being hidden and may never run again: hands what is queued to the browser's
  // beacon. The events stay queued until a post of them is answered.
  void SendUnanswered();
  // Quit: waits for the post in flight, then posts what is left, within settings.finishWait.
  // What cannot be delivered in that time stays queued for the next start.
  void Finish();

  const DeliveryStats& stats() const { return _stats; }
  bool inFlight() const { return _inFlight; }

 private:
  // One frame's last queued event id, until the store acknowledges that frame's commit.
  struct Mark {
    std::uint64_t frame = 0;
    std::int64_t lastId = 0;
  };

  bool FollowConsent();
  void EnsureInstallId();
  void NoteQueued(std::uint64_t frame);
  void NoteCommitted();
  std::size_t ReadyCount() const;
  void Post(std::size_t ready);
  void Settle(const DeliveryAnswer& answer);
  void Fail(const DeliveryAnswer& answer);

  PrefStore& _store;
  std::unique_ptr<AnalyticsTransport> _transport;
  DeliverySettings _settings;
  BatchContext _context;
  DeliveryStats _stats;
  std::minstd_rand _random;

  // Frames whose events wait for the store's commit, oldest first (a ring).
  std::array<Mark, 64> _marks{};
  std::size_t _markFirst = 0, _markCount = 0;
  std::int64_t _lastSeenId = 0;       // the newest event id seen queued
  std::int64_t _committedId = 0;      // events up to this id are on disk
  bool _installIdPending = false;     // a new install id waits for its commit
  std::uint64_t _installIdFrame = 0;  // the store frame that commits it

  double _playSeconds = 0;    // since the delivery started
  double _lastPostAt = -1e9;  // play time of the last post
  double _retryAt = 0;        // no post before this play time
  bool _inFlight = false;
  std::int64_t _postedThrough = 0;  // the last id of the batch in flight
  std::size_t _postedCount = 0;
  bool _sendNow = false;
  bool _loggedFailure = false;
};

// Runs `delivery.Update` at the end of each of `world`'s frames, after the store's commit (it
// hooks that first when the world has not yet).
void DeliverEachFrame(World& world, AnalyticsDelivery& delivery);

}  // namespace game
