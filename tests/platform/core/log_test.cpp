// The log's threshold: entries below it reach no sink, the rest go on in order; the level names
// that --log-level takes read back to their levels.

#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

// Puts the threshold back whatever a test did with it.
class ThresholdScope {
 public:
  explicit ThresholdScope(LogLevel level) : _before(Log::threshold()) { Log::SetThreshold(level); }
  ~ThresholdScope() { Log::SetThreshold(_before); }

 private:
  LogLevel _before;
};

std::vector<std::string> WriteOneOfEach() {
  LogCapture capture;
  Log::Info("an info");
  Log::Warning("a warning");
  Log::Error("an error");
  Log::Exception("an exception");
  std::vector<std::string> texts;
  for (const LogEntry& e : capture.entries) texts.push_back(std::string(LogLevelName(e.level)) + ": " + e.text);
  return texts;
}

TEST(Log, EntriesBelowTheThresholdReachNoSink) {
  const struct {
    LogLevel threshold;
    std::vector<std::string> written;
  } cases[] = {
      {LogLevel::Info, {"info: an info", "warning: a warning", "error: an error", "exception: an exception"}},
      {LogLevel::Warning, {"warning: a warning", "error: an error", "exception: an exception"}},
      {LogLevel::Error, {"error: an error", "exception: an exception"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(LogLevelName(c.threshold));
    ThresholdScope scope(c.threshold);
    EXPECT_EQ(WriteOneOfEach(), c.written);
  }
}

TEST(Log, LevelNamesReadBack) {
  for (LogLevel level : {LogLevel::Info, LogLevel::Warning, LogLevel::Error, LogLevel::Exception})
    EXPECT_EQ(ParseLogLevel(LogLevelName(level)), level);
  for (const char* bad : {"", "Info", "warn", "debug", "info "}) EXPECT_EQ(ParseLogLevel(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace game
