/*
 * Turns collected per-frame times into one summary line and reads such a line back into a map of
 * numbers. Format copies each time into its own column and lets Percentile sort it, so a median of
 * one part and a median of another may come from different frames and need not add up.
 * ParseStatsLine accepts any key, so new pairs in Format need no change there. The process-start
 * clock stands apart from both and keeps no state.
 */
#include "platform/app/frame_stats.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#if defined(__linux__)
#include <unistd.h>
#endif

namespace game {
namespace {

// The whole of `text` as a number; false when it is not one.
bool ParseNumber(std::string_view text, double& value) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 17000
  // This C++ library (the web build's) reads integers only with from_chars. strtod takes a sign,
  // spaces and hexadecimal too, which the statistics line never holds.
  const std::string copy(text);
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  return !copy.empty() && end == copy.c_str() + copy.size();
#else
  // from_chars stops at the first character it cannot use, so the end check is what rejects a
  // value such as "1.5x".
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
#endif
}

}  // namespace

double MillisecondsSinceProcessStart() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // Field 22 of /proc/self/stat is the start, in clock ticks since boot; CLOCK_BOOTTIME counts
  // from the same moment.
  std::FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f) return 0;
  char buffer[1024] = {};
  // Reading one byte less than the zeroed buffer holds keeps a terminator after the text, which
  // strtod below relies on.
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  const std::string_view text(buffer, n);
  std::size_t at = text.rfind(')');  // the command name may hold spaces
  if (at == std::string_view::npos) return 0;
  // The last ')' closes field 2, and each step moves to the space before the next field. After 20
  // steps `at` is on the space before field 22.
  for (int field = 2; field < 22 && at != std::string_view::npos; ++field) at = text.find(' ', at + 1);
  if (at == std::string_view::npos) return 0;
  const double ticks = std::strtod(buffer + at + 1, nullptr);
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double nowMs = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  // With 100 ticks a second, one tick is 10 ms. The clamp keeps rounding from giving a negative
  // time.
  return std::max(nowMs - ticks * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK)), 0.0);
#else
  return 0;
#endif
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double rank = std::clamp(p, 0.0, 1.0) * static_cast<double>(values.size() - 1);
  // Adding 0.5 before truncating rounds to the nearest index: 300 values at p 0.99 give 296.01, so
  // index 296. At p 1 the index is still the last one. Two values at p 0.5 give the larger.
  return values[static_cast<std::size_t>(rank + 0.5)];
}

std::string FrameStats::Format() const {
  auto column = [this](double (*get)(const FrameTimes&)) {
    std::vector<double> v;
    v.reserve(_frames.size());
    for (const FrameTimes& f : _frames) v.push_back(get(f));
    return v;
  };
  const auto total = column([](const FrameTimes& f) { return f.totalMs(); });
  const auto sim = column([](const FrameTimes& f) { return f.simMs; });
  const auto submit = column([](const FrameTimes& f) { return f.submitMs; });
  const auto wait = column([](const FrameTimes& f) { return f.gpuWaitMs; });
  std::vector<double> interval;
  // Frames without an interval are left out, as their zeros would pull the percentiles down.
  for (const FrameTimes& f : _frames)
    if (f.intervalMs > 0) interval.push_back(f.intervalMs);
  // Starts from all zeros, so a run without frames prints zeros; on a tie the earlier frame stays.
  FrameTimes slowest;
  for (const FrameTimes& f : _frames)
    if (f.totalMs() > slowest.totalMs()) slowest = f;
  std::string out = fmt::format("stats frames={}", _frames.size());
  auto put = [&out](const char* key, double ms) { out += fmt::format(" {}={:.2f}", key, ms); };
  put("frame_ms_median", Percentile(total, 0.5));
  put("frame_ms_p99", Percentile(total, 0.99));
  put("sim_ms_median", Percentile(sim, 0.5));
  put("sim_ms_p99", Percentile(sim, 0.99));
  put("submit_ms_median", Percentile(submit, 0.5));
  put("submit_ms_p99", Percentile(submit, 0.99));
  put("gpu_wait_ms_median", Percentile(wait, 0.5));
  put("gpu_wait_ms_p99", Percentile(wait, 0.99));
  put("interval_ms_median", Percentile(interval, 0.5));
  put("interval_ms_p99", Percentile(interval, 0.99));
  put("slowest_frame_ms", slowest.totalMs());
  put("slowest_sim_ms", slowest.simMs);
  put("slowest_submit_ms", slowest.submitMs);
  put("slowest_gpu_wait_ms", slowest.gpuWaitMs);
  out += fmt::format(" draw_calls={} render_scale={:.2f}", drawCalls, renderScale);
  put("first_frame_ms", firstFrameMs);
  out += fmt::format(" gl_objects_in_frames={}", glObjectsInFrames);
  return out;
}

std::optional<std::map<std::string, double, std::less<>>> ParseStatsLine(std::string_view line) {
  std::map<std::string, double, std::less<>> values;
  bool first = true;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const std::string_view word = line.substr(0, line.find(' '));
    line.remove_prefix(word.size());
    if (first) {
      if (word != "stats") return std::nullopt;
      first = false;
      continue;
    }
    const std::size_t eq = word.find('=');
    if (eq == 0 || eq == std::string_view::npos) return std::nullopt;
    const std::string_view number = word.substr(eq + 1);
    double value = 0;
    // The finite check is needed because the number parsers also accept "inf" and "nan".
    if (!ParseNumber(number, value) || !std::isfinite(value)) return std::nullopt;
    // emplace keeps the first value when a key is repeated.
    values.emplace(std::string(word.substr(0, eq)), value);
  }
  // An empty or blank line ends here, while "stats" alone gives an empty map.
  if (first) return std::nullopt;
  return values;
}

}  // namespace game
