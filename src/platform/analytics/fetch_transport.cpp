// The web build's transport: the browser's fetch, with keepalive so that a post started just
// before the page goes away still completes, and the beacon (navigator.sendBeacon) when the page
// is being hidden. Both send text/plain, which needs no CORS preflight; the collector answers
// with Access-Control-Allow-Origin so that the page can read the status.
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <algorithm>
#include <cstdio>

#include "platform/analytics/analytics_transport.h"

// The JavaScript below is kept out of clang-format's hands, and compares with "==": EM_JS bodies
// pass through the C preprocessor, which would split "===".
// clang-format off
// Starts a post; its status lands in Module.analyticsPost (-1 while pending, 0 without an answer).
EM_JS(void, game_analytics_fetch, (const char* url, const char* body, int length), {
  Module.analyticsPost = -1;
  var ticket = Module.analyticsTicket = (Module.analyticsTicket | 0) + 1;
  var done = function(status) {
    if (Module.analyticsTicket == ticket) Module.analyticsPost = status;
  };
  try {
    // Browsers refuse keepalive bodies past 64 KiB; a longer one goes without it.
    fetch(UTF8ToString(url), {method: 'POST', body: UTF8ToString(body, length), keepalive: length < 60000,
                              headers: {'Content-Type': 'text/plain'}})
      .then(function(r) { done(r.status); }, function() { done(0); });
  } catch (e) {
    done(0);
  }
});
EM_JS(int, game_analytics_fetch_status, (), {
  return Module.analyticsPost == undefined ? 0 : Module.analyticsPost;
});
// The answer of the post in flight is not wanted any more.
EM_JS(void, game_analytics_fetch_forget, (), {
  Module.analyticsTicket = (Module.analyticsTicket | 0) + 1;
});
EM_JS(void, game_analytics_beacon, (const char* url, const char* body, int length), {
  try {
    navigator.sendBeacon(UTF8ToString(url), new Blob([UTF8ToString(body, length)], {type: 'text/plain'}));
  } catch (e) {
  }
});
// Calls game_analytics_page_hidden once when the page is hidden or left (a phone's browser may
// stop the page there for good); leaving a hidden page does not send again.
EM_JS(void, game_analytics_watch_page, (), {
  var sent = false;
  var hidden = function() {
    if (!sent) Module._game_analytics_page_hidden();
    sent = true;
  };
  document.addEventListener('visibilitychange', function() {
    if (document.visibilityState == 'hidden') hidden(); else sent = false;
  });
  window.addEventListener('pagehide', hidden);
  window.addEventListener('pageshow', function() { sent = false; });
});
// clang-format on

namespace game {
namespace {

class FetchTransport final : public AnalyticsTransport {
 public:
  explicit FetchTransport(std::string url) : _url(std::move(url)) {}

  bool Post(const std::deque<StoredEvent>& events, std::size_t count, const BatchContext& context) override {
    Format(events, count, context);
    game_analytics_fetch(_url.c_str(), _body.data(), static_cast<int>(_body.size()));
    _inFlight = true;
    return true;
  }

  bool Poll(DeliveryAnswer& answer) override {
    if (!_inFlight) return false;
    const int status = game_analytics_fetch_status();
    if (status < 0) return false;
    _inFlight = false;
    answer = {};
    answer.status = status;
    if (status == 0) std::snprintf(answer.error, sizeof answer.error, "the browser's fetch failed");
    return true;
  }

  void Cancel() override {
    game_analytics_fetch_forget();
    _inFlight = false;
  }

  // The browser answers only between frames: the page cannot wait.
  bool Wait(std::chrono::milliseconds) override { return !_inFlight || game_analytics_fetch_status() >= 0; }

  void PostUnanswered(const std::deque<StoredEvent>& events, std::size_t count, const BatchContext& context) override {
    Format(events, count, context);
    game_analytics_beacon(_url.c_str(), _body.data(), static_cast<int>(_body.size()));
  }

 private:
  void Format(const std::deque<StoredEvent>& events, std::size_t count, const BatchContext& context) {
    _body.clear();
    for (std::size_t i = 0; i < std::min(count, events.size()); ++i) AppendBatchLine(_body, events[i], context);
  }

  std::string _url;
  std::string _body;
  bool _inFlight = false;
};

}  // namespace

std::unique_ptr<AnalyticsTransport> CreateHttpTransport(std::string url) {
  static bool watching = false;
  if (!watching) {
    watching = true;
    game_analytics_watch_page();
  }
  return std::make_unique<FetchTransport>(std::move(url));
}

}  // namespace game

#endif
