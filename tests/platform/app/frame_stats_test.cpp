#include "platform/app/frame_stats.h"

#include <gtest/gtest.h>

namespace game {
namespace {

TEST(FrameStats, LineParsesBackIntoItsFigures) {
  FrameStats stats;
  // 99 quick frames and one slow one whose time went to the GPU.
  // Intervals: none for the first frame, 16.7 ms while the display paces, 44 ms for the last three.
  for (int i = 0; i < 99; ++i) stats.Add({1.0, 2.0, 3.0, i == 0 ? 0.0 : i >= 97 ? 44.0 : 16.7});
  stats.Add({0.5, 2.5, 40.0, 44.0});
  stats.drawCalls = 16;
  stats.renderScale = 0.75f;
  const std::string line = stats.Format();
  const auto values = ParseStatsLine(line);
  ASSERT_TRUE(values) << line;
  const std::pair<const char*, double> expected[] = {
      {"frames", 100},         {"frame_ms_median", 6},     {"sim_ms_median", 1},
      {"submit_ms_median", 2}, {"gpu_wait_ms_median", 3},  {"slowest_frame_ms", 43},
      {"slowest_sim_ms", 0.5}, {"slowest_submit_ms", 2.5}, {"slowest_gpu_wait_ms", 40},
      {"draw_calls", 16},      {"render_scale", 0.75},     {"interval_ms_median", 16.7},
      {"interval_ms_p99", 44},
  };
  for (const auto& [key, value] : expected) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(values->count(key));
    EXPECT_DOUBLE_EQ(values->find(key)->second, value);
  }
  // The medians of the parts add up to the median frame when frames are alike.
  EXPECT_DOUBLE_EQ(values->at("sim_ms_median") + values->at("submit_ms_median") + values->at("gpu_wait_ms_median"),
                   values->at("frame_ms_median"));
}

TEST(FrameStats, NoFramesStillGivesAParsableLine) {
  const auto values = ParseStatsLine(FrameStats().Format());
  ASSERT_TRUE(values);
  EXPECT_EQ(values->at("frames"), 0);
  EXPECT_EQ(values->at("frame_ms_median"), 0);
}

TEST(FrameStats, LinesThatAreNotStatsAreRefused) {
  const struct {
    const char* what;
    const char* line;
  } cases[] = {
      {"empty", ""},
      {"another log line", "[info] Renderer: llvmpipe"},
      {"word without value", "stats frames"},
      {"empty key", "stats =3"},
      {"not a number", "stats frame_ms_median=fast"},
      {"number with junk", "stats frame_ms_median=3.2ms"},
      {"old format without the lead word", "frame_ms_median=20.04 draw_calls=16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ParseStatsLine(c.line));
  }
  EXPECT_TRUE(ParseStatsLine("stats  frames=3   draw_calls=2 "));
}

}  // namespace
}  // namespace game
