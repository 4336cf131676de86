// Scripted input reaching the game: Escape by name, a lost focus as a one-frame edge, and the line
// named for a bad key.

#include <gtest/gtest.h>

#include "platform/input/scripted_input.h"

namespace game {
namespace {

TEST(ScriptedInput, EscapeAndALostFocusReachTheFrameTheyAreScriptedFor) {
  std::string error;
  auto script = ScriptedInput::Parse("2 key escape\n3 blur\n", &error);
  ASSERT_TRUE(script) << error;
  Input input;
  const struct {
    bool escapeDown, escapeHeld, focusLost;
  } frames[] = {{false, false, false}, {true, true, false}, {false, false, true}, {false, false, false}};
  for (long f = 1; f <= 4; ++f) {
    SCOPED_TRACE(f);
    script->Feed(f, input);
    input.BeginFrame();
    EXPECT_EQ(input.GetKeyDown(Input::kEscape), frames[f - 1].escapeDown);
    EXPECT_EQ(input.GetKey(Input::kEscape), frames[f - 1].escapeHeld);
    EXPECT_EQ(input.GetFocusLost(), frames[f - 1].focusLost);
  }
}

TEST(ScriptedInput, NamesTheLineOfABadKey) {
  std::string error;
  EXPECT_FALSE(ScriptedInput::Parse("1 key k\n2 key esc\n", &error));
  EXPECT_EQ(error, "line 2: expected a single-character key or escape after key");
  EXPECT_FALSE(ScriptedInput::Parse("1 blur now\n", &error));
  EXPECT_EQ(error, "line 1: unexpected \"now\" at the end of the line");
}

}  // namespace
}  // namespace game
