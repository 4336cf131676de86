// The screenshot tool: file names and numbering, file contents by format, background writes that
// finish at quit, and files that are never replaced.

#include "fx/screen_shot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/app_paths.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace game {
namespace {
namespace fs = std::filesystem;

// Runs the screenshot tool on a camera in a test world and judges it by the files and log lines it
// leaves. The fixture points the data folder at a temporary one, and tests press keys through the
// world's input queue. Pictures are written in the background, so a test calls FinishWrites() or
// quits the world before it reads them. A file that cannot be opened reads as empty text here,
// which the size checks then catch.
std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The folder must exist already: a stream does not create it, and a failed open would pass
// silently. The default text is easy to tell from a picture.
void Touch(const fs::path& p, const std::string& text = "old") { std::ofstream(p, std::ios::binary) << text; }

class ScreenShotTest : public testing::Test {
 protected:
  // The data folder is shared beyond this test, so the old one is kept and put back in TearDown.
  void SetUp() override {
    _oldData = DataFolder();
    SetDataFolder(_data);
  }
  void TearDown() override { SetDataFolder(_oldData); }
  // Each call makes another camera with its own tool, and the returned reference lets a test
  // change fields before the first step starts it.
  ScreenShot& Tool(int w = 64, int h = 32) {
    GameObject& cam = t.world.CreateGameObject("Main Camera");
    cam.AddComponent<Camera>();
    auto& s = cam.AddComponent<ScreenShot>();
    s.captureWidth = w;
    s.captureHeight = h;
    return s;
  }
  // Down and up go into separate frames, so the key is released again before a later press.
  void PressKey(char key) {
    t.world.input.Queue({InputEventKind::KeyDown, {0, 0}, key});
    t.Step();
    t.world.input.Queue({InputEventKind::KeyUp, {0, 0}, key});
    t.Step();
  }
  fs::path Shots() const { return _data / "screenshots"; }

  // The order matters: _data is built from _tmp, and the world, declared last, is destroyed before
  // the temporary folder.
  test::TempFolder _tmp;
  const fs::path _data = _tmp.path;
  fs::path _oldData;
  test::TestWorld t;
};

TEST_F(ScreenShotTest, DefaultsWriteNumberedPpmFilesUnderTheDataFolder) {
  ScreenShot& s = Tool();
  s.captureWidth = 1920;
  s.captureHeight = 1080;
  PressKey('k');
  // This only asks for a picture; the step after it gives the frame in which it is taken.
  s.CaptureScreenshot();
  t.Step();
  s.FinishWrites();
  const std::string first = ReadFile(Shots() / "screen_1920x1080_0.ppm");
  const std::string header = "P6\n1920 1080\n255\n";
  ASSERT_EQ(first.size(), header.size() + 1920u * 1080u * 3u);
  EXPECT_EQ(first.substr(0, header.size()), header);
  EXPECT_TRUE(fs::exists(Shots() / "screen_1920x1080_1.ppm"));
  // 1920 × 1080 × 3 is 6220800, while the file itself is 17 bytes longer.
  const std::string line = "Wrote screenshot " + (Shots() / "screen_1920x1080_0.ppm").string() + " of size 6220800";
  EXPECT_EQ(t.log.Count(LogLevel::Info, line), 1) << "the header is not counted";
}

TEST_F(ScreenShotTest, NumberingCountsMatchingFilesOnlyAndNeverReplacesOne) {
  fs::create_directories(Shots());
  for (const char* name : {"screen_64x32_0.ppm", "screen_64x32_7.ppm", "screen_64x32_old.ppm",  // matching
                           "screen_64x32_1.png", "screen_32x64_0.ppm", "other.ppm"})            // not
    Touch(Shots() / name);
  ScreenShot& s = Tool();
  // Three names fit the size and format, the one ending in "old" included, so counting gives 3 as
  // the first number.
  EXPECT_EQ(fs::path(s.uniqueFilename(64, 32)).filename(), "screen_64x32_3.ppm");
  // Counting said 4 next, but numbers already taken are skipped: 7 is kept.
  EXPECT_EQ(fs::path(s.uniqueFilename(64, 32)).filename(), "screen_64x32_4.ppm");
  // counter holds the next number to try; 7 is taken on disk, so the name moves on to 8.
  s.counter = 7;
  EXPECT_EQ(fs::path(s.uniqueFilename(64, 32)).filename(), "screen_64x32_8.ppm");
  // Another size or format goes on from the same count.
  s.format = ScreenShot::Format::PNG;
  // No picture of this size and format exists, so a fresh count would have given 0.
  EXPECT_EQ(fs::path(s.uniqueFilename(32, 64)).filename(), "screen_32x64_9.png");
  EXPECT_EQ(ReadFile(Shots() / "screen_64x32_7.ppm"), "old");
}

TEST_F(ScreenShotTest, AnAuthoredFolderIsUsedAsItIsAndItsFilesSurvive) {
  const fs::path mine = _data / "mine";
  fs::create_directories(mine);
  Touch(mine / "screen_64x32_0.raw");
  ScreenShot& s = Tool();
  s.folder = mine.string();
  s.format = ScreenShot::Format::RAW;
  PressKey('k');
  s.FinishWrites();
  EXPECT_EQ(ReadFile(mine / "screen_64x32_0.raw"), "old") << "an earlier picture is never replaced";
  EXPECT_EQ(ReadFile(mine / "screen_64x32_1.raw").size(), 64u * 32u * 3u) << "RAW has no header";
  EXPECT_FALSE(fs::exists(Shots())) << "an authored folder is not set up";
}

TEST_F(ScreenShotTest, HoldingVCapturesEveryFrameWithConsecutiveNumbers) {
  ScreenShot& s = Tool();
  s.format = ScreenShot::Format::JPG;
  t.world.input.Queue({InputEventKind::KeyDown, {0, 0}, 'v'});
  // Five frames with the key held give numbers 0 to 4. The release is queued before the next step,
  // so the three frames after it add nothing.
  t.Step(5);
  t.world.input.Queue({InputEventKind::KeyUp, {0, 0}, 'v'});
  t.Step(3);
  s.FinishWrites();
  for (int i = 0; i < 5; ++i) {
    const std::string jpg = ReadFile(Shots() / ("screen_64x32_" + std::to_string(i) + ".jpg"));
    ASSERT_GT(jpg.size(), 4u) << i;
    // The cast is needed because char may be signed, and 0xFF would then compare as -1.
    EXPECT_EQ(static_cast<unsigned char>(jpg[0]), 0xFF) << "a JPEG starts with its SOI marker";
  }
  EXPECT_FALSE(fs::exists(Shots() / "screen_64x32_5.jpg"));
}

TEST_F(ScreenShotTest, PendingWritesFinishAtQuit) {
  ScreenShot& s = Tool(512, 512);
  s.format = ScreenShot::Format::PNG;
  PressKey('k');
  // FinishWrites() is left out on purpose: quitting has to wait for the write. The larger picture
  // makes it likelier that the write is still running.
  t.world.Quit();
  const std::string png = ReadFile(Shots() / "screen_512x512_0.png");
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(ScreenShotTest, AnUnwritableFolderLogsTheFileAndTheGameGoesOn) {
  Touch(_data / "blocker");
  ScreenShot& s = Tool();
  s.folder = (_data / "blocker" / "shots").string();  // below a plain file: cannot be written
  PressKey('k');
  s.FinishWrites();
  EXPECT_TRUE(t.log.Contains("Could not write screenshot " + s.folder + "/screen_64x32_0.ppm"));
  t.Step(3);
  // The later frames bring no second error, so the failed write is not reported again.
  EXPECT_EQ(t.log.Count(LogLevel::Error), 1);
}

TEST_F(ScreenShotTest, WithoutOptimizingTheTargetFollowsTheSizeOfEachCapture) {
  ScreenShot& s = Tool(16, 16);
  s.optimizeForManyScreenshots = false;
  s.format = ScreenShot::Format::RAW;
  PressKey('k');
  // No target is kept after a capture, so the next one is made at the new width. The number still
  // goes on from 0 to 1 although the size changed.
  EXPECT_FALSE(s.renderTexture);
  s.captureWidth = 8;
  PressKey('k');
  s.FinishWrites();
  EXPECT_EQ(ReadFile(Shots() / "screen_16x16_0.raw").size(), 16u * 16u * 3u);
  EXPECT_EQ(ReadFile(Shots() / "screen_8x16_1.raw").size(), 8u * 16u * 3u);
}

TEST_F(ScreenShotTest, PicturesTakeTheirNameOnlyWhenCompleteAndLeftoversOfAKillGo) {
  fs::create_directories(Shots());
  // What a run killed mid-write leaves: a partial picture under its temporary name.
  Touch(Shots() / "screen_64x32_0.ppm.part", "P6\n64 32\n255\ntrunc");
  ScreenShot& s = Tool();
  PressKey('k');
  s.FinishWrites();
  EXPECT_FALSE(fs::exists(Shots() / "screen_64x32_0.ppm.part")) << "the next run removes it";
  // The header takes 13 bytes, so the whole file is 6157. Had the leftover been counted, this
  // picture would have been number 1.
  EXPECT_EQ(ReadFile(Shots() / "screen_64x32_0.ppm").size(), 13u + 64u * 32u * 3u) << "and does not count it";
  for (const auto& entry : fs::directory_iterator(Shots()))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

TEST_F(ScreenShotTest, HeldVStopsWithOneLineAtTheBudgetOrWhenTheDiskRunsLow) {
  struct Case {
    const char* label;
    int budgetMB, minFreeMB;
    int files;  // written before the stop
    std::string line;
  };
  // One file is 13 + 6144 = 6157 bytes, so 1 MB holds 170 of them (1046690 bytes); the 171st would
  // pass 1048576.
  const int perFile = 13 + 64 * 32 * 3;  // "P6\n64 32\n255\n" and the pixels
  const Case cases[] = {
      {"budget", 1, 0, (1 << 20) / perFile,
       "Screenshots stopped: this run's pictures would pass the budget of 1 MB; "
       "nothing more is captured this run"},
      {"low disk", 1024, 1 << 30, 0,
       "Screenshots stopped: the disk has less than 1073741824 MB free; nothing more "
       "is captured this run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(Shots());
    // The log and the folder are emptied for each case, as the counts below cover everything in
    // them.
    t.log.entries.clear();
    ScreenShot& s = Tool();
    s.diskBudgetMB = c.budgetMB;
    s.minFreeDiskMB = c.minFreeMB;
    t.world.input.Queue({InputEventKind::KeyDown, {0, 0}, 'v'});
    // The 20 extra frames keep the key held past the stop, so a line repeated per frame would be
    // counted.
    t.Step(c.files + 20);
    t.world.input.Queue({InputEventKind::KeyUp, {0, 0}, 'v'});
    // A single press after the stop must add neither a file nor another line.
    PressKey('k');
    s.FinishWrites();
    EXPECT_EQ(t.log.Count(LogLevel::Error, c.line), 1);
    EXPECT_EQ(t.log.Count(LogLevel::Error), 1);
    int files = 0;
    // The low-disk case may leave no folder at all, and iterating a missing one would throw.
    if (fs::exists(Shots()))
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Shots())) ++files;
    EXPECT_EQ(files, c.files);
    EXPECT_LE(s.bytesWritten(), static_cast<std::uint64_t>(c.budgetMB) << 20);
    // A tool left alive would also answer the keys of the next case.
    Destroy(s.gameObject());
    t.Step();
  }
}

TEST_F(ScreenShotTest, AHeadlessRunCapturesNothingAndSaysSoOnce) {
  t.world.GetService<Renderer>().settings.headless = true;
  Tool();
  PressKey('k');
  t.world.input.Queue({InputEventKind::KeyDown, {0, 0}, 'v'});
  t.Step(5);
  // One line covers both the single press and the five held frames.
  EXPECT_EQ(t.log.Count(LogLevel::Info, "Screenshots: nothing is rendered headless, so no picture is written"), 1);
  EXPECT_FALSE(fs::exists(Shots()));
}

}  // namespace
}  // namespace game
