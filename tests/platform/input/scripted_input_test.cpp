// The input script: each good line becomes its events at its frame, each bad line stops the parse
// with "line N: reason", and Feed hands a frame's events over once, in the order written.

#include "platform/input/scripted_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/temp_folder.h"

namespace game {
namespace {

// "frame kind x,y key" for each event, e.g. "20 keydown 0,0 k" ("finger-down" for a finger's).
std::vector<std::string> Lines(const ScriptedInput& script) {
  // The event's kind, cast to int, is the index here, so these words must stand in the same order
  // as the values of that enum.
  static const char* const kKinds[] = {"down", "move", "up", "keydown", "keyup"};
  std::vector<std::string> out;
  for (const ScriptedInput::Timed& t : script.events()) {
    // Casting a coordinate to int drops its fraction towards zero: -3.5 prints as -3 and 7.9 as 7,
    // which is what the FractionalAndNegativePixels row expects.
    std::string line = std::to_string(t.frame) + " " + (t.event.touch ? "finger-" : "") +
                       kKinds[static_cast<int>(t.event.kind)] + " " +
                       std::to_string(static_cast<int>(t.event.position.x)) + "," +
                       std::to_string(static_cast<int>(t.event.position.y));
    // A key of 0 means the event has none, so pointer lines end after the coordinates. Key events
    // still print theirs, which are 0,0.
    if (t.event.key) line += std::string(" ") + static_cast<char>(t.event.key);
    out.push_back(line);
  }
  return out;
}

// One script that must parse: `text` goes to Parse, and `events` is what Lines must then give,
// element by element and in the same order.
struct GoodCase {
  const char* name;
  const char* text;
  std::vector<std::string> events;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GoodCase; without it a failing case would be printed as raw bytes.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << test::CaseLabel(c); }

// The less obvious rows: "20 key k" is shorthand for two events, a press at 20 and a release at
// 21. In the out-of-order script the frame 9 line moves to the end, while the two lines of frame 2
// keep their written order, so down still comes before move. An empty script is valid and has no
// events.
const GoodCase kGood[] = {
    {"PointerDownMoveUp",
     "10 down 270 600\n40 move 200 300\n80 up 200 300\n",
     {"10 down 270,600", "40 move 200,300", "80 up 200,300"}},
    {"AFingerSaysSo",
     "10 finger-down 270 600\n40 finger-move 200 300\n80 finger-up 200 300\n",
     {"10 finger-down 270,600", "40 finger-move 200,300", "80 finger-up 200,300"}},
    {"KeyIsPressedThenReleasedNextFrame", "20 key k", {"20 keydown 0,0 k", "21 keyup 0,0 k"}},
    {"KeyDownAndUpApart", "5 keydown v\n9 keyup v\n", {"5 keydown 0,0 v", "9 keyup 0,0 v"}},
    {"CommentsBlankLinesAndCarriageReturns",
     "# a drag\n\n   \n3 down 1 2  # press\r\n\t4 up 1 2\r\n",
     {"3 down 1,2", "4 up 1,2"}},
    {"LinesOutOfOrderAreSortedByFrameStably",
     "9 up 0 0\n2 down 5 5\n2 move 6 6\n",
     {"2 down 5,5", "2 move 6,6", "9 up 0,0"}},
    {"FractionalAndNegativePixels", "1 move -3.5 7.9", {"1 move -3,7"}},
    {"Empty", "", {}},
};

class GoodScript : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodScript, GivesItsEventsByFrame) {
  std::string error;
  const auto script = ScriptedInput::Parse(GetParam().text, &error);
  // The assertion ends the test when parsing failed, so the empty result is not dereferenced
  // below, and the failure shows the parser's own reason.
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(Lines(*script), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(Input, GoodScript, ::testing::ValuesIn(kGood), test::CaseNames());

// One script that must be refused. `error` is compared as a whole, so rewording a parser message
// means changing its rows here.
struct BadCase {
  const char* name;
  const char* text;
  const char* error;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << test::CaseLabel(c); }

const BadCase kBad[] = {
    {"NoFrameNumber", "down 1 2", "line 1: expected a frame number"},
    {"FrameZero", "0 down 1 2", "line 1: frames count from 1 to 1000000000000"},
    {"NegativeFrame", "-4 key k", "line 1: frames count from 1 to 1000000000000"},
    {"FrameBeyondRange", "99999999999999999999 key k", "line 1: expected a frame number"},
    {"NoEvent", "7", "line 1: expected an event after the frame number"},
    {"OnlyAComment", "7 # nothing", "line 1: expected an event after the frame number"},
    {"UnknownEvent", "7 tap 1 2", "line 1: unknown event \"tap\" (down, move, up, keydown, keyup, key, blur)"},
    {"OneCoordinate", "7 down 1", "line 1: expected two pixel coordinates after down"},
    {"FingerKey", "7 finger-key k", "line 1: unknown event \"finger-key\" (finger-down, finger-move, finger-up)"},
    {"CoordinateNotANumber", "7 move x 2", "line 1: expected two pixel coordinates after move"},
    {"NoKey", "7 key", "line 1: expected a single-character key or escape after key"},
    {"LongKey", "7 keydown esc", "line 1: expected a single-character key or escape after keydown"},
    {"TrailingWords", "7 up 1 2 3", "line 1: unexpected \"3\" at the end of the line"},
    {"NamesTheLineAfterGoodOnes", "# header\n1 down 0 0\n\n2 move 1 1\n3 wiggle",
     "line 5: unknown event \"wiggle\" (down, move, up, keydown, keyup, key, blur)"},
};

class BadScript : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScript, StopsAndNamesTheLine) {
  std::string error;
  EXPECT_FALSE(ScriptedInput::Parse(GetParam().text, &error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Input, BadScript, ::testing::ValuesIn(kBad), test::CaseNames());

TEST(ScriptedInput, FeedHandsEachFrameItsEventsOnce) {
  std::string error;
  // The key line adds a release at frame 4, one frame later than anything written in the script,
  // so the loop below runs to 4.
  auto script = ScriptedInput::Parse("2 down 10 20\n3 up 10 20\n3 key k\n", &error);
  ASSERT_TRUE(script) << error;
  EXPECT_FALSE(script->finished(1));
  Input input;
  struct Frame {
    long frame;
    bool down, held, up, keyDown, keyUp;
  };
  for (const Frame& f : {Frame{1, false, false, false, false, false}, Frame{2, true, true, false, false, false},
                         Frame{3, false, false, true, true, false}, Frame{4, false, false, false, false, true}}) {
    SCOPED_TRACE("frame " + std::to_string(f.frame));
    // Feeding comes before BeginFrame, which latches what was queued into this frame's down, held
    // and up states; the other way round each edge would show a frame late.
    script->Feed(f.frame, input);
    script->Feed(f.frame, input);  // a second feed of the same frame adds nothing
    input.BeginFrame();
    EXPECT_EQ(input.GetPointerDown(), f.down);
    EXPECT_EQ(input.GetPointerHeld(), f.held);
    EXPECT_EQ(input.GetPointerUp(), f.up);
    EXPECT_EQ(input.GetKeyDown('k'), f.keyDown);
    EXPECT_EQ(input.GetKeyUp('k'), f.keyUp);
  }
  // The pointer stays where it was released: the key events of frames 3 and 4 carry position 0,0
  // but do not move it.
  EXPECT_EQ(input.pointerPosition(), Vec2(10, 20));
  // The last event is the key's release at frame 4, so nothing is left by frame 5.
  EXPECT_TRUE(script->finished(5));
}

TEST(ScriptedInput, LoadNamesTheFileInItsErrors) {
  test::TempFolder dir;
  std::string error;
  // A file that cannot be opened has no line to name, so the message holds just the path; a parse
  // error has the path in front of the usual "line N: reason".
  EXPECT_FALSE(ScriptedInput::Load((dir / "none.txt").string(), &error));
  EXPECT_EQ(error, "cannot open " + (dir / "none.txt").string());
  test::WriteFile(dir / "bad.txt", "1 down 0 0\n2 jump\n");
  EXPECT_FALSE(ScriptedInput::Load((dir / "bad.txt").string(), &error));
  EXPECT_EQ(error, (dir / "bad.txt").string() +
                       ": line 2: unknown event \"jump\" (down, move, up, keydown, keyup, key, blur)");
}

// The sample script the README's --input example runs stays a valid script.
TEST(ScriptedInput, TheSampleScriptInToolsParses) {
  std::string error;
  const auto script =
      ScriptedInput::Load(std::string(GAME_SOURCE_ASSETS_DIR) + "/../tools/input/demo_drag.txt", &error);
  ASSERT_TRUE(script) << error;
  // A file with nothing but comments would parse too, so the sample must also yield at least one
  // event.
  EXPECT_FALSE(script->events().empty());
}

}  // namespace
}  // namespace game
