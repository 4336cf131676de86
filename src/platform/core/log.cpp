/*
 * Turns each message at or above the threshold into a LogEntry and hands it to stderr, then to the
 * sinks in the order they were added. The threshold is atomic and is tested before the lock is
 * taken; one mutex guards the sink list and the delivery, so entries do not interleave. LogCapture
 * is a sink that registers itself for as long as it lives.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <mutex>

#include "platform/core/browser_console.h"

namespace game {
namespace {

struct StderrSink final : LogSink {
  void Write(const LogEntry& e) override {
#ifdef __EMSCRIPTEN__
    WriteBrowserConsole(e);  // the page's console shows the level
    return;
#endif
    // A string_view need not end in a NUL, so the level is printed with an explicit length.
    const std::string_view level = LogLevelName(e.level);
    std::string text = e.level == LogLevel::Exception && e.text.empty() ? "Exception" : e.text;
    if (e.contextId != 0)
      std::fprintf(stderr, "[%.*s] %s (context: %s #%d)\n", static_cast<int>(level.size()), level.data(), text.c_str(),
                   e.contextName.c_str(), e.contextId);
    else
      std::fprintf(stderr, "[%.*s] %s\n", static_cast<int>(level.size()), level.data(), text.c_str());
  }
};

StderrSink g_stderr;
// Entries may come from worker threads (the screenshot writer); sinks see one entry at a time.
std::recursive_mutex g_logMutex;
// A count, not a flag: two silencing captures make it 2, and stderr comes back only when both are
// gone.
int g_stderrDisabled = 0;
std::atomic<LogLevel> g_threshold{LogLevel::Info};
// Indexed by the value of LogLevel, so the order must match the enum.
constexpr std::string_view kLevelNames[] = {"info", "warning", "error", "exception"};
std::vector<LogSink*>& Sinks() {
  // The pointers are borrowed: a sink must be removed before it is destroyed.
  static std::vector<LogSink*> sinks;
  return sinks;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) { return kLevelNames[static_cast<int>(level)]; }

std::optional<LogLevel> ParseLogLevel(std::string_view name) {
  // The match is exact, so "Warning" with a capital gives nullopt.
  for (int i = 0; i < static_cast<int>(std::size(kLevelNames)); ++i)
    if (kLevelNames[i] == name) return static_cast<LogLevel>(i);
  return std::nullopt;
}

void Log::Info(std::string_view text, const Object* context) { Write(LogLevel::Info, text, context); }
void Log::Warning(std::string_view text, const Object* context) { Write(LogLevel::Warning, text, context); }
void Log::Error(std::string_view text, const Object* context) { Write(LogLevel::Error, text, context); }
void Log::Exception(std::string_view text, const Object* context) { Write(LogLevel::Exception, text, context); }

void Log::AddSink(LogSink* sink) {
  std::lock_guard lock(g_logMutex);
  Sinks().push_back(sink);
}
void Log::RemoveSink(LogSink* sink) {
  std::lock_guard lock(g_logMutex);
  auto& s = Sinks();
  // Drops every registration of this sink; one that was not added is no error.
  s.erase(std::remove(s.begin(), s.end(), sink), s.end());
}
void Log::SetStderrEnabled(bool enabled) { g_stderrDisabled += enabled ? -1 : 1; }
void Log::SetThreshold(LogLevel level) { g_threshold = level; }
LogLevel Log::threshold() { return g_threshold; }

void Log::Write(LogLevel level, std::string_view text, const Object* context) {
  // Dropped before anything is copied: the lines below a windowed game's threshold come every frame.
  if (level < g_threshold.load(std::memory_order_relaxed)) return;
  LogEntry entry{level, std::string(text), 0, {}};
  if (context) {
    entry.contextId = context->GetInstanceID();
    entry.contextName = context->name();
  }
  // The mutex is recursive, so a sink that logs from its own Write does not deadlock. It must not
  // add or remove sinks there, as that would change the list under the loop below.
  std::lock_guard lock(g_logMutex);
  if (g_stderrDisabled <= 0) g_stderr.Write(entry);
  for (LogSink* sink : Sinks()) sink->Write(entry);
}

LogCapture::LogCapture(bool silenceStderr) : _silenced(silenceStderr) {
  Log::AddSink(this);
  if (_silenced) Log::SetStderrEnabled(false);
}

LogCapture::~LogCapture() {
  // Unregistering takes the log's lock, so a write in progress finishes before `entries` is
  // destroyed.
  Log::RemoveSink(this);
  if (_silenced) Log::SetStderrEnabled(true);
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
  return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                        [&](const LogEntry& e) { return e.level == level && e.text == text; }));
}

int LogCapture::Count(LogLevel level) const {
  return static_cast<int>(
      std::count_if(entries.begin(), entries.end(), [&](const LogEntry& e) { return e.level == level; }));
}

// An empty `part` matches any entry, so it only tells whether something was recorded.
bool LogCapture::Contains(std::string_view part) const {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const LogEntry& e) { return e.text.find(part) != std::string::npos; });
}

}  // namespace game
