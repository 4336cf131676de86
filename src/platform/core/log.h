#pragma once
// Log: info, warning, error and exception entries, each with an optional context object.
// Entries go to every installed sink; a stderr sink is installed by default and tests install a
// LogCapture to read what was written. Entries below the threshold (SetThreshold; default info)
// reach no sink: a windowed game keeps warnings and above, so that a real warning is not lost
// among diagnostic lines. Writing is thread-safe; sinks are added and removed on the main thread.

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace game {

// In rising order of severity.
enum class LogLevel { Info, Warning, Error, Exception };

// "info", "warning", "error", "exception".
std::string_view LogLevelName(LogLevel level);
// The level named `name` (a LogLevelName), or nullopt.
std::optional<LogLevel> ParseLogLevel(std::string_view name);

// One written entry. The context is kept by identity and name: the object may be gone by the time
// a test reads the entry.
struct LogEntry {
  LogLevel level;
  std::string text;
  InstanceId contextId = 0;  // 0 when written without a context
  std::string contextName;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(const LogEntry& entry) = 0;
};

// One style for every line: the text is composed with fmt's checked format strings,
//   Log::Error(fmt::format("Texture {} of sprite \"{}\": {}", file, name, why), context);
// or, without a context, the shorthand Log::ErrorF("...", args). Programming errors go through
// ReportProgrammingError (platform/core/programming_error.h) instead.
class Log {
 public:
  static void Info(std::string_view text, const Object* context = nullptr);
  static void Warning(std::string_view text, const Object* context = nullptr);
  static void Error(std::string_view text, const Object* context = nullptr);
  // An exception entry; `text` is empty for the generic exception without a message.
  static void Exception(std::string_view text = {}, const Object* context = nullptr);

  template <class... A>
  static void InfoF(fmt::format_string<A...> f, A&&... a) {
    Info(fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void WarningF(fmt::format_string<A...> f, A&&... a) {
    Warning(fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void ErrorF(fmt::format_string<A...> f, A&&... a) {
    Error(fmt::format(f, std::forward<A>(a)...));
  }

  static void AddSink(LogSink* sink);
  static void RemoveSink(LogSink* sink);
  // Turns the default stderr sink on or off (benchmarks and noisy tests turn it off).
  static void SetStderrEnabled(bool enabled);
  // The least severe level that is written; below it entries are dropped. Default Info.
  static void SetThreshold(LogLevel level);
  static LogLevel threshold();

 private:
  static void Write(LogLevel level, std::string_view text, const Object* context);
};

// Records every entry written while it exists; main thread only.
class LogCapture : public LogSink {
 public:
  explicit LogCapture(bool silenceStderr = true);
  ~LogCapture() override;
  void Write(const LogEntry& entry) override { entries.push_back(entry); }

  // Number of entries of `level` whose text equals `text`.
  int Count(LogLevel level, std::string_view text) const;
  // Number of entries of `level`.
  int Count(LogLevel level) const;
  bool Contains(std::string_view textPart) const;
  void Clear() { entries.clear(); }

  std::vector<LogEntry> entries;

 private:
  bool _silenced;
};

}  // namespace game
