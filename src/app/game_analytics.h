#pragma once
// The analytics of a game run on the player's own store: every event carries this run's session
// and build, and when an address is set the queue is delivered to the collector
// (platform/analytics/analytics_delivery.h) from the run's frames, when the app goes to the
// background and, within a bounded wait, at quit.
//
// Headless and off-screen runs step fixed 1/60 s frames faster or slower than the clock on the
// wall; their events are stamped on the run's own clock instead (the start time plus the seconds
// played), so the seconds a level took read the same in the collector as in the game.

#include <string>

#include "app/options.h"

namespace game {

class World;

// The environment variable that names the collector when no --analytics-url is given.
inline constexpr const char* kAnalyticsUrlEnv = "TELEPORT_BLADE_ANALYTICS_URL";

// Where this run posts: --analytics-url when given; else, for a window's run only,
// $TELEPORT_BLADE_ANALYTICS_URL, else the project settings' analyticsUrl. Empty: nowhere. An
// address from the environment or the project that is not http:// or https:// is logged and
// not used. `getEnv` reads the environment (tests pass their own).
std::string ResolveAnalyticsUrl(const Options& options, const char* (*getEnv)(const char*) = nullptr);
// Starts the session and, with an address, the delivery. Call once the player's store is open.
void StartGameAnalytics(const Options& options);
// Hooks the delivery into `world`'s frames and, for runs of fixed frames, stamps events on the
// run's clock until DetachGameAnalytics.
void AttachGameAnalytics(World& world, const Options& options);
// Stops reading `world`'s clock (before the world goes).
void DetachGameAnalytics();
// The app goes to the background: posts what is queued now.
void SendGameAnalyticsNow();
// Quit: the post in flight and the rest of the queue, within a couple of seconds; then the
// delivery stops. Call before the store closes.
void FinishGameAnalytics();

}  // namespace game
