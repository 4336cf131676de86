#include "platform/analytics/analytics_delivery.h"

#include <algorithm>
#include <cmath>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/analytics/analytics.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/world.h"

namespace game {
namespace {

// A stored install id this game could have made: what an edited file holds otherwise would make
// the collector refuse every line.
bool UsableInstallId(std::string_view id) {
  return !id.empty() && id.size() <= 64 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Answers that say the batch will never be taken, however often it is posted.
bool Refuses(int status) { return status == 400 || status == 413 || status == 415 || status == 422; }

// The delivery the page's hide handler reaches (the web build has one game per page).
AnalyticsDelivery* g_active = nullptr;

}  // namespace

#ifdef __EMSCRIPTEN__
extern "C" EMSCRIPTEN_KEEPALIVE void game_analytics_page_hidden() {
  if (g_active) g_active->SendUnanswered();
}
#endif

AnalyticsDelivery::AnalyticsDelivery(PrefStore& store, std::unique_ptr<AnalyticsTransport> transport,
                                     DeliverySettings settings)
    : _store(store), _transport(std::move(transport)), _settings(settings) {
  _random.seed(_settings.seed != 0 ? _settings.seed : std::random_device{}());
  _context.platform = AnalyticsPlatform();
  // What the store loaded is on disk already.
  if (!_store.events().empty()) _committedId = _lastSeenId = _store.events().back().id;
  if (_store.GetInt(Analytics::kConsentKey, 1) != 0) EnsureInstallId();
  g_active = this;
}

AnalyticsDelivery::~AnalyticsDelivery() {
  if (g_active == this) g_active = nullptr;
}

// Off: nothing in flight, nothing queued, no install id. Reads the store's memory only.
bool AnalyticsDelivery::FollowConsent() {
  if (_store.GetInt(Analytics::kConsentKey, 1) != 0) return true;
  if (_inFlight) {
    _transport->Cancel();
    _inFlight = false;
  }
  if (!_store.events().empty()) _store.RemoveEventsThrough(_store.events().back().id);
  if (_store.HasKey(Analytics::kInstallIdKey)) _store.DeleteKey(Analytics::kInstallIdKey);
  _context.installId.clear();
  return false;
}

// Events are posted under the install id only once the id is on disk: a crash before that would
// give the restarted game another id, and the collector would count those events twice.
void AnalyticsDelivery::EnsureInstallId() {
  std::string id = _store.GetString(Analytics::kInstallIdKey, "");
  if (!UsableInstallId(id)) {
    if (!id.empty()) Log::Info("analytics: the stored install id is not one this game makes; starting a new one");
    id = Analytics::NewRandomId();
    _store.SetString(Analytics::kInstallIdKey, id);
    _installIdFrame = _store.frame() + 1;  // committed with the next end of frame
    _installIdPending = true;
  }
  _context.installId = std::move(id);
}

void AnalyticsDelivery::NoteQueued(std::uint64_t frame) {
  const auto& queued = _store.events();
  const std::int64_t last = queued.empty() ? _lastSeenId : std::max(_lastSeenId, queued.back().id);
  if (last == _lastSeenId) return;
  _lastSeenId = last;
  if (_markCount == _marks.size()) {
    // A writer this far behind: the newest mark waits for the newest frame too.
    Mark& newest = _marks[(_markFirst + _markCount - 1) % _marks.size()];
    newest = {frame, last};
    return;
  }
  _marks[(_markFirst + _markCount) % _marks.size()] = {frame, last};
  ++_markCount;
}

void AnalyticsDelivery::NoteCommitted() {
  if (!_store.persistent()) {
    // Nothing will ever be on disk: what is queued is as safe as it gets.
    _committedId = _lastSeenId;
    _markCount = 0;
    _installIdPending = false;
    return;
  }
  const std::uint64_t committed = _store.committedFrame();
  while (_markCount > 0 && _marks[_markFirst].frame <= committed) {
    _committedId = std::max(_committedId, _marks[_markFirst].lastId);
    _markFirst = (_markFirst + 1) % _marks.size();
    --_markCount;
  }
  if (_installIdPending && committed >= _installIdFrame) _installIdPending = false;
}

std::size_t AnalyticsDelivery::ReadyCount() const {
  if (_installIdPending) return 0;
  const auto& queued = _store.events();
  const auto end = std::upper_bound(queued.begin(), queued.end(), _committedId,
                                    [](std::int64_t id, const StoredEvent& e) { return id < e.id; });
  return static_cast<std::size_t>(end - queued.begin());
}

void AnalyticsDelivery::Update(double playSeconds) {
  _playSeconds += playSeconds;
  if (!FollowConsent()) return;
  if (!_store.HasKey(Analytics::kInstallIdKey)) EnsureInstallId();
  NoteQueued(_store.frame());
  NoteCommitted();
  if (_inFlight) {
    DeliveryAnswer answer;
    if (!_transport->Poll(answer)) return;
    _inFlight = false;
    Settle(answer);
  }
  if (_playSeconds < _retryAt) return;
  const std::size_t ready = ReadyCount();
  if (ready == 0) {
    _sendNow = false;
    return;
  }
  if (ready >= _settings.batchEvents || _sendNow || _playSeconds - _lastPostAt >= _settings.intervalSeconds)
    Post(ready);
}

void AnalyticsDelivery::SendNow() {
  _sendNow = true;
  if (_inFlight || _store.GetInt(Analytics::kConsentKey, 1) == 0) return;
  // Between frames: anything queued since the last end of frame goes with the next one.
  NoteQueued(_store.frame() + 1);
  NoteCommitted();
  if (const std::size_t ready = ReadyCount(); ready > 0) Post(ready);
}

void AnalyticsDelivery::SendUnanswered() {
  if (_store.GetInt(Analytics::kConsentKey, 1) == 0) return;
  NoteQueued(_store.frame() + 1);
  NoteCommitted();
  if (const std::size_t ready = ReadyCount(); ready > 0)
    _transport->PostUnanswered(_store.events(), std::min(ready, _settings.batchEvents), _context);
}

void AnalyticsDelivery::Finish() {
  if (_store.GetInt(Analytics::kConsentKey, 1) == 0) return;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + _settings.finishWait;
  auto left = [&] {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                    std::chrono::milliseconds(0));
  };
  // The last frames' events go once they are on disk.
  NoteQueued(_store.frame() + 1);
  _store.Flush(left());
  NoteCommitted();
  bool failed = false;
  for (;;) {
    if (_inFlight) {
      DeliveryAnswer answer;
      if (!_transport->Wait(left()) || !_transport->Poll(answer)) break;
      _inFlight = false;
      failed = answer.status < 200 || answer.status >= 300;
      Settle(answer);
    }
    const std::size_t ready = ReadyCount();
    if (failed || ready == 0 || left().count() == 0) break;
    Post(ready);
  }
  if (_inFlight) {
    _transport->Cancel();
    _inFlight = false;
  }
}

void AnalyticsDelivery::Post(std::size_t ready) {
  const auto& queued = _store.events();
  std::size_t count = 0, bytes = 0;
  while (count < ready && count < _settings.batchEvents) {
    bytes += queued[count].data.size() + queued[count].name.size();
    if (count > 0 && bytes > _settings.batchBytes) break;
    ++count;
  }
  if (!_transport->Post(queued, count, _context)) return;
  _inFlight = true;
  _postedThrough = queued[count - 1].id;
  _postedCount = count;
  _lastPostAt = _playSeconds;
  _sendNow = _sendNow && ready > count;
  ++_stats.posts;
}

void AnalyticsDelivery::Settle(const DeliveryAnswer& answer) {
  _stats.lastStatus = answer.status;
  const bool delivered = answer.status >= 200 && answer.status < 300;
  if (!delivered && !Refuses(answer.status)) {
    Fail(answer);
    return;
  }
  _store.RemoveEventsThrough(_postedThrough);
  if (delivered) {
    _stats.delivered += static_cast<std::int64_t>(_postedCount);
  } else {
    _stats.refused += static_cast<std::int64_t>(_postedCount);
    Log::ErrorF("analytics: the collector refused a batch of {} events (HTTP {}); they are dropped", _postedCount,
                answer.status);
  }
  if (_loggedFailure) Log::InfoF("analytics: delivering again after {} failed posts", _stats.failuresInARow);
  _loggedFailure = false;
  _stats.failuresInARow = 0;
  _retryAt = 0;
}

void AnalyticsDelivery::Fail(const DeliveryAnswer& answer) {
  ++_stats.failures;
  ++_stats.failuresInARow;
  const double wait = std::min(_settings.longestRetrySeconds,
                               _settings.firstRetrySeconds * std::ldexp(1.0, std::min(_stats.failuresInARow - 1, 30)));
  const double jittered = wait * (0.5 + 0.5 * std::uniform_real_distribution<double>(0.0, 1.0)(_random));
  _stats.retryInSeconds = jittered;
  _retryAt = _playSeconds + jittered;
  _sendNow = true;  // the batch is due again once the wait is over
  if (_loggedFailure) return;
  _loggedFailure = true;
  if (answer.status != 0)
    Log::InfoF("analytics: the collector answered HTTP {}; keeping {} events and retrying later", answer.status,
               _store.events().size());
  else
    Log::InfoF("analytics: cannot reach the collector ({}); keeping {} events and retrying later", answer.error,
               _store.events().size());
}

void DeliverEachFrame(World& world, AnalyticsDelivery& delivery) {
  CommitPrefsEachFrame(world);
  world.AddPhaseHook(Phase::EndOfFrame, [&world, &delivery] { delivery.Update(world.time.unscaledDeltaTime); });
}

}  // namespace game
