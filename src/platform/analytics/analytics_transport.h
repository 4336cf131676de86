#pragma once
// AnalyticsTransport: posts one batch of queued events at a time to the game's collector and
// reports the answer, without the game thread ever waiting on the network. The desktop's posts
// run on a thread of their own (libcurl); the web build's through the browser's fetch.

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/analytics/analytics_batch.h"
#include "platform/prefs/pref_store.h"

namespace game {

// How a post ended.
struct DeliveryAnswer {
  int status = 0;        // the HTTP status; 0 when no answer came (refused, dropped, timed out)
  char error[160] = {};  // why no answer came, for the log
};

class AnalyticsTransport {
 public:
  virtual ~AnalyticsTransport() = default;
  // Starts posting the first `count` events of `events` as one batch (analytics_batch.h); copies
  // what it needs, so the queue may change meanwhile. Called only while nothing is in flight.
  // False when it cannot start at this moment without waiting (try again next frame).
  virtual bool Post(const std::deque<StoredEvent>& events, std::size_t count, const BatchContext& context) = 0;
  // True once the post in flight has ended, its outcome in `answer`; nothing is in flight then.
  // Never waits: false while the post runs (or its outcome cannot be read this instant).
  virtual bool Poll(DeliveryAnswer& answer) = 0;
  // Abandons the post in flight: it is aborted if it can be, and its outcome is never reported.
  virtual void Cancel() = 0;
  // Waits up to `timeout` for the post in flight to end (at quit); true when it has or none was
  // in flight, and Poll then reports it.
  virtual bool Wait(std::chrono::milliseconds timeout) = 0;
  // Posts a batch whose answer nobody waits for (the page is being hidden and may never run
  // again). The events stay queued: a later post sends them again and the collector counts them
  // once. Does nothing where the platform has no such post.
  virtual void PostUnanswered(const std::deque<StoredEvent>& /*events*/, std::size_t /*count*/,
                              const BatchContext& /*context*/) {}
};

// Whether the transport posts to `url`: an http:// or https:// address with a host. Anything
// else (file://, other schemes) is refused, so a setting can never make the game read or write
// files.
bool IsDeliveryUrl(std::string_view url);
// The platform's transport posting to `url` (which IsDeliveryUrl accepts).
std::unique_ptr<AnalyticsTransport> CreateHttpTransport(std::string url);

}  // namespace game
