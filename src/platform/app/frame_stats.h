#pragma once
// FrameStats: where each frame's time went, and the one-line summary `--stats` prints.
//
// The summary is one line of space-separated key=value pairs after the word "stats", times in
// milliseconds with two decimals, so scripts split it without a grammar:
//   stats frames=300 frame_ms_median=9.81 frame_ms_p99=14.02 sim_ms_median=0.21 ...
// A frame splits into the simulation (World::Step without its render phase), render submission
// (building the passes and issuing GL calls, the render phase) and the GPU wait (glFinish after
// the frame); `slowest_*` break down the single slowest frame; `interval_ms_*` time frames from one
// start to the next, as a program that cannot split its frame is timed.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// Times of one frame, milliseconds.
struct FrameTimes {
  double simMs = 0, submitMs = 0, gpuWaitMs = 0;
  // From the previous frame's start to this one's: the work plus any wait for the display; 0 for
  // the first frame, which has no previous one. Not part of totalMs().
  double intervalMs = 0;
  double totalMs() const { return simMs + submitMs + gpuWaitMs; }
};

class FrameStats {
 public:
  void Add(const FrameTimes& t) { _frames.push_back(t); }
  std::size_t frameCount() const { return _frames.size(); }
  const std::vector<FrameTimes>& frames() const { return _frames; }
  int drawCalls = 0;           // of the last frame
  float renderScale = 1;       // of the last frame
  double firstFrameMs = 0;     // process start to the end of the first frame (its swap); 0: unknown
  long glObjectsInFrames = 0;  // GL objects made after the first frame began (warm-up makes them before)

  // The "stats ..." line, without a newline.
  std::string Format() const;

 private:
  std::vector<FrameTimes> _frames;
};

// Milliseconds since this process started (to about 10 ms on Linux, from /proc); 0 where unknown.
double MillisecondsSinceProcessStart();

// The value at fraction p (0..1) of the sorted values, nearest rank; 0 for none.
double Percentile(std::vector<double> values, double p);

// Reads a line made by FrameStats::Format back into its named values; nullopt unless the line
// starts with "stats" and every further word is key=number.
std::optional<std::map<std::string, double, std::less<>>> ParseStatsLine(std::string_view line);

}  // namespace game
