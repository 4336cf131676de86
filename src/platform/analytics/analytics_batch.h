#pragma once
// The body of one delivery: newline-delimited JSON, one object per queued event, with the event's
// own fields and what the collector needs to count it once and to group it:
//
//   {"event_id":"<install id>-<session id>-<store id>","install_id":"...","session_id":"...",
//    "time":"2024-06-01T10:00:00.123Z","event":"GameFinished","success":true,"score":3.0,"level":"4",
//    "build":"...","platform":"linux"}
//
// The event id is the same every time an event is sent, so a batch sent twice is counted once.
// The session (the run that recorded the event, kept with it in the queue) is part of it, so
// store ids that a later run hands out again never collide. An event recorded without a session
// has "<install id>-<store id>".

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/prefs/pref_store.h"

namespace game {

// What every line of a batch shares.
struct BatchContext {
  std::string installId;  // the anonymous install id (Analytics::kInstallIdKey)
  std::string platform;   // "linux", "web", ... (AnalyticsPlatform())
};

// Appends one line (with its line feed) for `event` to `body`.
void AppendBatchLine(std::string& body, const StoredEvent& event, const BatchContext& context);
// The body for `events`, replacing what `body` held.
void FormatBatch(std::string& body, std::span<const StoredEvent> events, const BatchContext& context);
// The platform this build runs on, as the lines name it.
std::string_view AnalyticsPlatform();
// Milliseconds since 1970-01-01 UTC as "2024-06-01T10:00:00.123Z".
std::string IsoUtcTime(std::int64_t ms);

}  // namespace game
