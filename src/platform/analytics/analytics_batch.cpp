/*
 * Builds the newline-delimited JSON body of a delivery. FormatBatch calls AppendBatchLine for each
 * event, which parses the stored row, derives the event id and merges the row's fields with the
 * shared context. No state is kept between calls, so the same row and context give the same line.
 */
#include "platform/analytics/analytics_batch.h"

#include <fmt/format.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/core/json_text.h"

namespace game {

std::string IsoUtcTime(std::int64_t ms) {
  std::int64_t seconds = ms / 1000, rest = ms % 1000;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 ms becomes second -1
  // and rest 999, printed as 1969-12-31T23:59:59.999Z.
  if (rest < 0) rest += 1000, --seconds;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return fmt::format("{}.{:03}Z", buf, rest);
}

std::string_view AnalyticsPlatform() {
#if defined(__EMSCRIPTEN__)
  return "web";
#elif defined(__ANDROID__)
  return "android";
#elif defined(__APPLE__)
  return "apple";
#elif defined(_WIN32)
  return "windows";
#elif defined(__linux__)
  return "linux";
#else
  return "other";
#endif
}

void AppendBatchLine(std::string& body, const StoredEvent& event, const BatchContext& context) {
  using Json = nlohmann::ordered_json;
  // The row comes from a file anyone can edit: a value that is not this game's is sent as text.
  JsonTextError error;
  const auto data = ParseJsonText<Json>(event.data, error);
  const bool isObject = data && data->is_object();
  // A missing or non-string value reads as empty, so a numeric session gives the id form without a
  // session.
  auto text = [&](const char* key) -> std::string {
    if (!isObject) return {};
    const auto it = data->find(key);
    return it != data->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const std::string session = text("session");
  Json line = {{"event_id", session.empty() ? fmt::format("{}-{}", context.installId, event.id)
                                            : fmt::format("{}-{}-{}", context.installId, session, event.id)},
               {"install_id", context.installId},
               {"session_id", session},
               {"time", IsoUtcTime(event.timeMs)},
               {"event", event.name}};
  if (isObject) {
    // The session already went out as session_id and build follows below; the contains check stops
    // a row from replacing its event_id or install_id.
    for (const auto& [key, value] : data->items())
      if (key != "session" && key != "build" && !line.contains(key)) line[key] = value;
  } else {
    line["data"] = event.data;
  }
  line["build"] = text("build");
  // Set after the row's fields, so a platform key in the row is overwritten.
  line["platform"] = context.platform;
  body += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  body += '\n';
}

void FormatBatch(std::string& body, std::span<const StoredEvent> events, const BatchContext& context) {
  body.clear();
  for (const StoredEvent& e : events) AppendBatchLine(body, e, context);
}

}  // namespace game
