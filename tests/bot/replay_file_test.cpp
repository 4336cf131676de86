// Replay files: what a recording writes reads back exactly, and a damaged or foreign file is
// refused with the line that is wrong.

#include "bot/replay_file.h"

#include <gtest/gtest.h>

namespace game {
namespace {

ReplayFile Sample() {
  ReplayFile r;
  r.build = "00ff00ff00ff00ff";
  r.content = "0123456789abcdef";
  r.seed = 77;
  r.scene = "main";
  r.prefs = {{"LevelsProgress", true, 3, ""},
             {"save_PlayerSave+PlayerSaveData", false, 0, "{\n  \"SaveUpgrades\": [\"a b\", \"\\\"q\\\"\"]\n}"}};
  ReplayFile::Frame f1;
  f1.deltaSeconds = 1.0f / 60.0f;
  f1.events = {{InputEventKind::PointerDown, {123.456789f, 0.1f}, 0}, {InputEventKind::KeyDown, {0, 0}, 'k'}};
  ReplayFile::Frame f2;
  f2.deltaSeconds = 0.0123456789f;  // a real window's uneven step
  f2.events = {{InputEventKind::PointerUp, {1e-7f, 959.999f}, 0},
               {InputEventKind::PointerDown, {10, 20}, 0, true},
               {InputEventKind::PointerUp, {10, 20}, 0, true}};
  r.frames = {f1, ReplayFile::Frame{}, f2};
  return r;
}

TEST(ReplayFile, TextReadsBackExactly) {
  const ReplayFile original = Sample();
  std::string error;
  auto back = ReplayFile::Parse(original.ToText(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->build, original.build);
  EXPECT_EQ(back->content, original.content);
  EXPECT_EQ(back->seed, 77u);
  EXPECT_EQ(back->scene, "main");
  ASSERT_EQ(back->prefs.size(), 2u);
  EXPECT_TRUE(back->prefs[0].isInt);
  EXPECT_EQ(back->prefs[0].number, 3);
  EXPECT_EQ(back->prefs[1].text, original.prefs[1].text);
  ASSERT_EQ(back->frames.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back->frames[i].deltaSeconds, original.frames[i].deltaSeconds);  // bit for bit
    ASSERT_EQ(back->frames[i].events.size(), original.frames[i].events.size());
    for (std::size_t e = 0; e < original.frames[i].events.size(); ++e) {
      EXPECT_EQ(back->frames[i].events[e].kind, original.frames[i].events[e].kind);
      EXPECT_EQ(back->frames[i].events[e].position.x, original.frames[i].events[e].position.x);
      EXPECT_EQ(back->frames[i].events[e].position.y, original.frames[i].events[e].position.y);
      EXPECT_EQ(back->frames[i].events[e].key, original.frames[i].events[e].key);
      EXPECT_EQ(back->frames[i].events[e].touch, original.frames[i].events[e].touch);
    }
  }
}

TEST(ReplayFile, DamagedFilesAreRefusedWithTheirLine) {
  const std::string good = Sample().ToText();
  const std::string noEnd = good.substr(0, good.rfind("end "));
  struct Case {
    const char* name;
    std::string text;
    const char* expected;
  } cases[] = {
      {"empty", "", "empty file"},
      {"not a replay", "hello\n", "line 1: not a replay file"},
      {"other version", "teleport-blade-replay 9\n", "line 1: replay version 9"},
      {"cut short", noEnd, "ends before its end line"},
      {"count mismatch", noEnd + "end 7\n", "frame count does not match"},
      {"bad event", "teleport-blade-replay 1\nf 0x1p-6 jump 1 2\nend 1\n", "line 2: bad frame"},
      {"negative step", "teleport-blade-replay 1\nf -0x1p-6\nend 1\n", "line 2: bad frame"},
      {"bad pref", "teleport-blade-replay 1\npref int \"Money\" lots\nend 0\n", "line 2: bad pref number"},
      {"after the end", good + "f 0x1p-6\n", "text after the end line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(ReplayFile::Parse(c.text, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace game
