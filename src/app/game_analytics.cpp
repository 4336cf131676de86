/*
 * Decides where a run's analytics events are posted and ties their delivery and timestamps to that
 * run. The delivery exists only once an address has been resolved at the start, and the later
 * attach, send and finish steps test for it, so a run without an address skips them. Runs without
 * a window also get a clock, which the world's end-of-frame hook writes and the event stamping
 * reads.
 */
#include "app/game_analytics.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/analytics/analytics.h"
#include "platform/analytics/analytics_delivery.h"
#include "platform/analytics/build_id.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/world.h"

namespace game {
namespace {

std::unique_ptr<AnalyticsDelivery>& Delivery() {
  static std::unique_ptr<AnalyticsDelivery> delivery;
  return delivery;
}

// The run's clock while a world of fixed frames runs: its start on the wall, its seconds played.
struct RunClock {
  std::int64_t startMs = 0;
  double playedSeconds = 0;
};
std::shared_ptr<RunClock>& Clock() {
  static std::shared_ptr<RunClock> clock;
  return clock;
}

std::int64_t WallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// An empty address passes through unlogged, because it simply means that nothing is sent.
std::string Checked(std::string url, const char* from) {
  if (url.empty() || IsDeliveryUrl(url)) return url;
  Log::ErrorF("analytics: {} \"{}\" is not an http:// or https:// address; nothing is sent", from, url);
  return {};
}

}  // namespace

std::string ResolveAnalyticsUrl(const Options& options, const char* (*getEnv)(const char*)) {
  if (options.analyticsUrl) return *options.analyticsUrl;
  if (options.mode != Options::Mode::Window) return {};
  const char* env =
      (getEnv ? getEnv : [](const char* name) -> const char* { return std::getenv(name); })(kAnalyticsUrlEnv);
  // A variable set to an empty string counts as unset. One with a bad address yields no delivery
  // at all; the project's address is not tried instead.
  if (env && *env) return Checked(env, kAnalyticsUrlEnv);
  return Checked(ProjectSettings::Get().analyticsUrl, "the project's analyticsUrl");
}

void StartGameAnalytics(const Options& options) {
  Analytics::StartSession(RunningBuildId());
  const std::string url = ResolveAnalyticsUrl(options);
  if (url.empty()) return;
  Delivery() = std::make_unique<AnalyticsDelivery>(Prefs::Store(), CreateHttpTransport(url));
  Log::InfoF("analytics: delivering to {}", url);
}

void AttachGameAnalytics(World& world, const Options& options) {
  if (Delivery()) DeliverEachFrame(world, *Delivery());
  if (options.mode == Options::Mode::Window) return;
  auto clock = std::make_shared<RunClock>();
  clock->startMs = WallMs();
  Clock() = clock;
  // The events of a frame are stamped with the seconds played before it (updates run before
  // the end of the frame adds its own).
  world.AddPhaseHook(Phase::EndOfFrame, [clock, &world] { clock->playedSeconds = world.time.unscaledTime; });
  // With a start of 1000000 ms and 2.5 s played, an event is stamped 1002500. Both callbacks share
  // ownership of the clock, so the reset in DetachGameAnalytics cannot leave them dangling.
  Analytics::SetClock(
      [clock] { return clock->startMs + static_cast<std::int64_t>(std::llround(clock->playedSeconds * 1000)); });
}

void DetachGameAnalytics() {
  if (!Clock()) return;
  Analytics::SetClock(nullptr);
  Clock().reset();
}

void SendGameAnalyticsNow() {
  if (Delivery()) Delivery()->SendNow();
}

void FinishGameAnalytics() {
  if (!Delivery()) return;
  Delivery()->Finish();
  Delivery().reset();
}

}  // namespace game
