#pragma once
// Analytics: the game's reports (a level started, a level finished) appended with a time stamp to a
// durable queue, a table in the preference store's file. An uploader drains the queue through an
// AnalyticsSink; `game --print-analytics` prints it as JSON lines.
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
