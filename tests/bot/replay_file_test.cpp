// Replay files: what a recording writes reads back exactly; a damaged, foreign, oversized or
// hostile file (a flipped bit, a scene path, a step of no finite length, an endless device) is
// refused with the line that is wrong.

#include "bot/replay_file.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace game {
namespace {

using test::TempFolder;
using test::WriteFile;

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

// A replay's text with a good checksum line: what a recording of these lines would be.
std::string Signed(const std::string& lines) { return lines + "checksum " + ReplayFile::Checksum(lines) + "\n"; }

TEST(ReplayFile, DamagedFilesAreRefusedWithTheirLine) {
  const std::string good = Sample().ToText();
  const std::string body = good.substr(0, good.rfind("checksum "));
  const std::string noEnd = body.substr(0, body.rfind("end "));
  const std::string head = "teleport-blade-replay 2\nframes 1\n";
  struct Case {
    const char* name;
    std::string text;
    const char* expected;
  } cases[] = {
      {"empty", "", "empty file"},
      {"not a replay", "hello\n", "line 1: not a replay file"},
      {"other version", "teleport-blade-replay 1\nframes 1\n", "line 1: replay version 1 (this build reads 2)"},
      {"no frame count", Signed("teleport-blade-replay 2\nseed 1\nend 0\n"), "line 2: expected \"frames N\""},
      {"too many frames declared", "teleport-blade-replay 2\nframes 99999999999\n", "line 2: expected \"frames N\""},
      {"no checksum", body, "ends before its checksum line"},
      {"cut short", Signed(noEnd), "ends before its end line"},
      {"count mismatch", Signed(noEnd + "end 7\n"), "frame count does not match"},
      {"more frames than declared", Signed(head + "f 0x1p-6\nf 0x1p-6\nend 2\n"), "line 4: more frames than the 1"},
      {"bad event", Signed(head + "f 0x1p-6 jump 1 2\nend 1\n"), "line 3: bad frame"},
      {"negative step", Signed(head + "f -0x1p-6\nend 1\n"), "line 3: bad frame"},
      {"bad pref", Signed(head + "pref int \"Money\" lots\nend 0\n"), "line 3: bad pref number"},
      {"after the end", Signed(body + "f 0x1p-6\n"), "text after the end line"},
      {"scene path", Signed(head + "scene ../../secrets\nf 0x1p-6\nend 1\n"), "line 3: bad scene \"../../secrets\""},
      {"scene file", Signed(head + "scene main.json\nf 0x1p-6\nend 1\n"), "line 3: bad scene"},
      // Numbers that read as floats but are no time step or pixel.
      {"infinite step", Signed(head + "f inf\nend 1\n"), "line 3: bad frame"},
      {"NaN step", Signed(head + "f nan\nend 1\n"), "line 3: bad frame"},
      {"step over an hour", Signed(head + "f 4000\nend 1\n"), "line 3: bad frame"},
      {"pixel far off the screen", Signed(head + "f 0x1p-6 down 1e30 5\nend 1\n"), "line 3: bad frame"},
      {"pixel beyond a float", Signed(head + "f 0x1p-6 move 5 1e39\nend 1\n"), "line 3: bad frame"},
      {"too large for its frames", Signed(head + std::string(ReplayFile::MaxBytes(1), '#') + "\n"),
       "larger than a replay of 1 frames can be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(ReplayFile::Parse(c.text, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

// Any one bit flipped anywhere in a recording, its checksum line included, is refused: never a
// different run replayed without a word.
TEST(ReplayFile, EverySingleBitFlipIsRefused) {
  const std::string good = Sample().ToText();
  std::string error;
  ASSERT_TRUE(ReplayFile::Parse(good, error)) << error;
  int accepted = 0;
  for (std::size_t i = 0; i < good.size(); ++i)
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = good;
      flipped[i] = static_cast<char>(flipped[i] ^ (1 << bit));
      if (ReplayFile::Parse(flipped, error)) ++accepted;
    }
  EXPECT_EQ(accepted, 0);
}

// A file is read only as far as its declared frames allow: an endless device ends the read at the
// limit with an error, and a file that outgrew its frame count is refused.
TEST(ReplayFile, ReadingStopsAtTheLimitOfTheDeclaredFrames) {
  std::string error;
  EXPECT_FALSE(ReplayFile::Load("/dev/zero", error));
  EXPECT_NE(error.find("not a replay file"), std::string::npos) << error;
  TempFolder folder;
  std::string text = Sample().ToText();
  text.insert(text.find("\nend "), std::string(ReplayFile::MaxBytes(3), ' '));
  WriteFile(folder / "big.replay", text);
  EXPECT_FALSE(ReplayFile::Load((folder / "big.replay").string(), error));
  EXPECT_NE(error.find("larger than a replay of 3 frames can be"), std::string::npos) << error;
  WriteFile(folder / "good.replay", Sample().ToText());
  EXPECT_TRUE(ReplayFile::Load((folder / "good.replay").string(), error)) << error;
  EXPECT_FALSE(ReplayFile::Load(folder.path.string(), error));
}

}  // namespace
}  // namespace game
