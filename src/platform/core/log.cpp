#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>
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
    const char* level = e.level == LogLevel::Info ? "info" : e.level == LogLevel::Error ? "error" : "exception";
    std::string text = e.level == LogLevel::Exception && e.text.empty() ? "Exception" : e.text;
    if (e.contextId != 0)
      std::fprintf(stderr, "[%s] %s (context: %s #%d)\n", level, text.c_str(), e.contextName.c_str(), e.contextId);
    else
      std::fprintf(stderr, "[%s] %s\n", level, text.c_str());
  }
};

StderrSink g_stderr;
// Entries may come from worker threads (the screenshot writer); sinks see one entry at a time.
std::recursive_mutex g_logMutex;
int g_stderrDisabled = 0;
std::vector<LogSink*>& Sinks() {
  static std::vector<LogSink*> sinks;
  return sinks;
}

}  // namespace

void Log::Info(std::string_view text, const Object* context) { Write(LogLevel::Info, text, context); }
void Log::Error(std::string_view text, const Object* context) { Write(LogLevel::Error, text, context); }
void Log::Exception(std::string_view text, const Object* context) { Write(LogLevel::Exception, text, context); }

void Log::AddSink(LogSink* sink) {
  std::lock_guard lock(g_logMutex);
  Sinks().push_back(sink);
}
void Log::RemoveSink(LogSink* sink) {
  std::lock_guard lock(g_logMutex);
  auto& s = Sinks();
  s.erase(std::remove(s.begin(), s.end(), sink), s.end());
}
void Log::SetStderrEnabled(bool enabled) { g_stderrDisabled += enabled ? -1 : 1; }

void Log::Write(LogLevel level, std::string_view text, const Object* context) {
  LogEntry entry{level, std::string(text), 0, {}};
  if (context) {
    entry.contextId = context->GetInstanceID();
    entry.contextName = context->name();
  }
  std::lock_guard lock(g_logMutex);
  if (g_stderrDisabled <= 0) g_stderr.Write(entry);
  for (LogSink* sink : Sinks()) sink->Write(entry);
}

LogCapture::LogCapture(bool silenceStderr) : _silenced(silenceStderr) {
  Log::AddSink(this);
  if (_silenced) Log::SetStderrEnabled(false);
}

LogCapture::~LogCapture() {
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

bool LogCapture::Contains(std::string_view part) const {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const LogEntry& e) { return e.text.find(part) != std::string::npos; });
}

}  // namespace game
