/*
 * Turns game reports into rows of the preference store's event queue and reads them back for
 * upload or printing. Reports pass through Append, which checks consent, adds the session fields
 * and stamps the time. The clock and the session are process-wide, so StartSession has to run
 * before the first report that should carry a session. Deliver removes rows only after the sink
 * has answered.
 */
#include "platform/analytics/analytics.h"

#include <fmt/format.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/analytics/analytics_batch.h"
#include "platform/core/json_text.h"
#include "platform/prefs/data_folder.h"
#include "platform/prefs/prefs.h"

namespace game {
namespace {

// Empty means the system clock; NowMs tests this on each call, so SetClock takes effect with the
// next event.
std::function<std::int64_t()>& Clock() {
  static std::function<std::int64_t()> clock;
  return clock;
}

std::int64_t NowMs() {
  if (Clock()) return Clock()();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// This run's session id and build, added to every event once StartSession has run.
struct Session {
  std::string id, build;
};

Session& CurrentSession() {
  static Session session;
  return session;
}

void Append(std::string_view name, nlohmann::ordered_json data) {
  if (!Analytics::Consent()) return;
  // An empty id marks no session, so events before StartSession or after EndSession are queued
  // without either field.
  if (const Session& s = CurrentSession(); !s.id.empty()) {
    data["session"] = s.id;
    data["build"] = s.build;
  }
  // With the replace handler, invalid UTF-8 in a level text becomes U+FFFD; the default handler
  // would throw here.
  Prefs::Store().AppendEvent(NowMs(), name, data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

bool Analytics::Consent() { return Prefs::GetInt(kConsentKey, 1) != 0; }

void Analytics::SetConsent(bool on) {
  PrefStore& store = Prefs::Store();
  store.SetInt(kConsentKey, on ? 1 : 0);
  if (on) return;
  // Removing through the newest id empties the queue; back() needs at least one row, hence the
  // check.
  if (!store.events().empty()) store.RemoveEventsThrough(store.events().back().id);
  store.DeleteKey(kInstallIdKey);
}

void Analytics::StartSession(std::string_view build) { CurrentSession() = {NewRandomId(), std::string(build)}; }
void Analytics::EndSession() { CurrentSession() = {}; }

std::string Analytics::NewRandomId() {
  std::random_device source;
  // Each draw fills 32 bits; widening comes first because shifting a 32-bit value by 32 is
  // undefined.
  std::uint64_t high = (std::uint64_t{source()} << 32) | source();
  std::uint64_t low = (std::uint64_t{source()} << 32) | source();
  return fmt::format("{:016x}{:016x}", high, low);
}

void Analytics::GameStarted(std::string_view level) { Append("GameStarted", {{"level", level}}); }

void Analytics::GameFinished(bool success, int score, std::string_view level) {
  Append("GameFinished", {{"success", success}, {"score", score}, {"level", level}});
}

void Analytics::GameFinished(bool success, float score, std::string_view level) {
  Append("GameFinished", {{"success", success}, {"score", static_cast<double>(score)}, {"level", level}});
}

std::size_t Analytics::Deliver(AnalyticsSink& sink) {
  PrefStore& store = Prefs::Store();
  const auto& queued = store.events();
  if (queued.empty()) return 0;
  // Copied because the sink takes a contiguous span and the store keeps its rows in a deque.
  const std::vector<StoredEvent> batch(queued.begin(), queued.end());
  // The cap keeps the index below in range: with 5 rows and an answer of 9, accepted is 5 and
  // removal ends at the fifth row's id.
  const std::size_t accepted = std::min(sink.Upload(batch), batch.size());
  if (accepted > 0) store.RemoveEventsThrough(batch[accepted - 1].id);
  return accepted;
}

void Analytics::SetClock(std::function<std::int64_t()> nowMs) { Clock() = std::move(nowMs); }

std::string Analytics::JsonLine(const StoredEvent& event) {
  nlohmann::ordered_json line = {{"id", event.id}, {"time", IsoUtcTime(event.timeMs)}, {"event", event.name}};
  // Rows are read back from a file anyone can edit: a hostile row is shown as text, never parsed deep.
  JsonTextError error;
  const auto data = ParseJsonText<nlohmann::ordered_json>(event.data, error);
  if (data && data->is_object()) {
    // The row's fields are lifted to the top level, after id, time and event.
    for (const auto& [key, value] : data->items()) line[key] = value;
  } else {
    line["data"] = event.data;  // not written by this game; shown as it is stored
  }
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int PrintAnalytics(std::string_view dataDirOption, std::FILE* out, std::FILE* err) {
  const std::filesystem::path file = ResolveDataFolder(dataDirOption) / PrefStore::kFileName;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return 0;
  std::string error;
  auto store = PrefStore::OpenExisting(file, error);
  if (!store) {
    std::fprintf(err, "game: cannot read the analytics queue: %s\n", error.c_str());
    return 1;
  }
  for (const StoredEvent& e : store->events()) std::fprintf(out, "%s\n", Analytics::JsonLine(e).c_str());
  std::fflush(out);
  return 0;
}

}  // namespace game
