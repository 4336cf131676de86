#pragma once
// Analytics: the game's reports (a level started, a level finished) appended with a time stamp to a
// durable queue, a table in the preference store's file. AnalyticsDelivery sends the queue to the
// game's collector (analytics_delivery.h); `game --print-analytics` prints it as JSON lines.
//
// The player's consent ("SettingAnalytics" in the store, on until turned off) rules both: while it
// is off nothing is queued and nothing is sent, and turning it off empties the queue.
//
// Main thread only.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/prefs/pref_store.h"

namespace game {

// Receives queued events, oldest first, e.g. to send them to an analytics service.
class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  // Returns how many events, from the front of `events`, were accepted; those leave the queue.
  virtual std::size_t Upload(std::span<const StoredEvent> events) = 0;
};

class Analytics {
 public:
  // Store key of the player's consent: 1 (or absent) lets events be queued and sent, 0 does not.
  static constexpr std::string_view kConsentKey = "SettingAnalytics";
  // Store key of the anonymous install id: random, made when the delivery first needs it, dropped
  // when the player turns analytics off (a new one is made if it is turned on again).
  static constexpr std::string_view kInstallIdKey = "AnalyticsInstallId";

  // Whether the player lets the game collect and send analytics (anything but a stored 0).
  static bool Consent();
  // Stores the player's choice; off clears the undelivered queue and the install id at once.
  static void SetConsent(bool on);
  // From now on every event also carries this run's random "session" id and the `build` that
  // recorded it (they travel with the event, which may be sent by a later run of another build).
  // Tests and tools that never call it queue the bare events.
  static void StartSession(std::string_view build);
  // Events carry no session from now on (tests).
  static void EndSession();
  // A new random id: 32 lower-case hex digits from the system's random source.
  static std::string NewRandomId();

  // A level started; `level` is the level's text.
  static void GameStarted(std::string_view level);
  // A level ended, won (`success`) or lost, with the coins gained as `score`.
  static void GameFinished(bool success, int score, std::string_view level);
  // The same with a floating-point score, stored as a JSON number with a fraction ("score":3.0).
  static void GameFinished(bool success, float score, std::string_view level);

  // Hands the queued events to `sink` and removes the ones it accepted; returns their number.
  static std::size_t Deliver(AnalyticsSink& sink);
  // The clock that stamps events, in milliseconds since 1970-01-01 UTC; null restores the system
  // clock (tests fix it).
  static void SetClock(std::function<std::int64_t()> nowMs);
  // One event as a JSON line without the line feed:
  // {"id":1,"time":"2024-06-01T10:00:00.000Z","event":"GameStarted","level":"3"}
  static std::string JsonLine(const StoredEvent& event);
};

// `game --print-analytics`: prints the queued events of the data folder (resolved as for the
// store from `dataDirOption`) to `out`, one JSON line each, opening the file read-only. Returns 0,
// or 1 with a message on `err` when the file cannot be read. A missing file has no events.
int PrintAnalytics(std::string_view dataDirOption, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace game
