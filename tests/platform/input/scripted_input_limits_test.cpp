// Scripts are text anyone can write: frame numbers at the end of a long and pixels that are no
// finite point near a screen are refused, and a long script in any order is put in frame order once.

#include <gtest/gtest.h>

#include <string>

#include "platform/input/scripted_input.h"

namespace game {
namespace {

TEST(ScriptedInput, FramesAndPixelsPastTheirLimitsAreRefusedWithTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"1 key k\n9223372036854775807 key k\n", "line 2: frames count from 1 to 1000000000000"},
      {"1000000000001 down 1 2\n", "line 1: frames count from 1 to 1000000000000"},
      {"99999999999999999999999 up 1 2\n", "line 1: expected a frame number"},
      {"0 move 1 2\n", "line 1: frames count from 1 to 1000000000000"},
      // Pixels: finite and on a screen's scale; a float's overflow does not read at all.
      {"1 down 1e30 5\n", "line 1: expected pixel coordinates within ±1000000 after down"},
      {"1 move 5 -2e6\n", "line 1: expected pixel coordinates within ±1000000 after move"},
      {"1 up 1e39 5\n", "line 1: expected two pixel coordinates after up"},
      {"1 up nan 5\n", "line 1: expected two pixel coordinates after up"},
      {"1 down 5 inf\n", "line 1: expected two pixel coordinates after down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(ScriptedInput::Parse(c.text, &error));
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  auto last = ScriptedInput::Parse("1000000000000 key k\n", &error);
  ASSERT_TRUE(last) << error;
  EXPECT_FALSE(last->finished(ScriptedInput::kMaxFrame + 1)) << "its key-up comes a frame later";
}

TEST(ScriptedInput, ALongScriptInDescendingOrderIsFedInFrameOrder) {
  constexpr long kLines = 300000;
  std::string text;
  for (long f = kLines; f >= 1; --f) text += std::to_string(f) + " move " + std::to_string(f) + " 0\n";
  text += "5 down 1 1\n";  // after frame 5's move: events of one frame keep their order
  std::string error;
  auto script = ScriptedInput::Parse(text, &error);
  ASSERT_TRUE(script) << error;
  Input input;
  long fed = 0;
  for (long f = 1; f <= kLines; ++f) {
    script->Feed(f, input);
    input.BeginFrame();
    ASSERT_EQ(input.pointerPosition().x, static_cast<float>(f == 5 ? 1 : f)) << "frame " << f;
    ++fed;
  }
  EXPECT_EQ(fed, kLines);
  EXPECT_TRUE(script->finished(kLines + 1));
}

}  // namespace
}  // namespace game
