// The `game` executable refuses options it cannot honour with exit code 2 and one message, before
// it loads anything; an unknown scene lists the scenes there are.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs/temp_folder.h"

namespace game::test {
namespace {

// Runs the built game executable as a child process and judges it from outside, by its exit code,
// the text it prints and the files it leaves. Each test makes its own temporary folder, joins
// options into one string, hands it to RunGame and compares the RunResult. Tables of cases keep
// the options beside the expected text, and one loop runs them. Where a test checks that refused
// runs created no data folder, that check comes before the accepted run that is given the same
// folder.
struct RunResult {
  // -1 lies outside the 0 to 255 a process can exit with, so a run that never started cannot match
  // an expected code.
  int exitCode = -1;
  std::string output;  // stdout and stderr
};

// `environment`: "NAME=value" or "-u NAME" words put before the executable by env(1).
RunResult RunGame(const std::string& args, const std::string& environment = {}) {
  // The text goes to a shell unquoted, so one string can carry several options, and a path in it
  // must hold no spaces or shell characters. The pipe carries only stdout, so 2>&1 is what brings
  // the error messages into the output.
  const std::string command = "env " + environment + " " + std::string(GAME_BINARY_DIR) + "/game " + args + " 2>&1";
  RunResult result;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  // fgets takes at most 511 characters at a time, and appending joins the pieces of a longer line.
  // The output is read to its end before pclose, so the child cannot stall on a full pipe.
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
  const int status = ::pclose(pipe);
  // pclose returns a wait status, not the exit code, so the code has to be unpacked. A shell ended
  // by a signal has no exit code and gives -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(GameOptions, OptionsThatCannotBeHonouredExitWithCodeTwo) {
  TempFolder folder;
  WriteFile(folder / "file", "not a folder");
  // The leading space lets this be appended to any case. The test never creates the folder itself,
  // so finding it later would mean a run had made it.
  const std::string data = " --data-dir " + (folder / "data").string();
  struct Case {
    std::string args;
    std::string message;
  };
  // 4294967296 is 2^32, one more than an unsigned 32-bit number can hold. "inf" and "nan" are
  // spellings the standard float parsers accept, so those rows need more than a parse check to be
  // refused. The row whose --data-dir names a file leaves out the shared data option, as it brings
  // its own.
  const Case cases[] = {
      {"--headless --input " + folder.path.string() + data,
       "game: --input " + folder.path.string() + " is not a file\n"},
      {"--headless --input " + (folder / "none.txt").string() + data,
       "game: --input " + (folder / "none.txt").string() + ": no such file\n"},
      {"--headless --seed 4294967296" + data, "game: bad value \"4294967296\" for --seed (expected N)\n"},
      {"--headless --safe-area inf,0" + data, "game: bad value \"inf,0\" for --safe-area (expected T,B)\n"},
      {"--headless --safe-area 0,nan" + data, "game: bad value \"0,nan\" for --safe-area (expected T,B)\n"},
      {"--headless --scene scenes/demo.json" + data,
       "game: bad value \"scenes/demo.json\" for --scene (expected NAME)\n"},
      {"--headless --scene .." + data, "game: bad value \"..\" for --scene (expected NAME)\n"},
      {"--headless --analytics-url file:///etc/passwd" + data,
       "game: bad value \"file:///etc/passwd\" for --analytics-url (expected URL)\n"},
      {"--headless --data-dir " + (folder / "file").string(),
       "game: --data-dir " + (folder / "file").string() + " is not a folder\n"},
      {"--headless --screenshot " + (folder / "shot.png").string() + data,
       "game: --screenshot needs rendering, which --headless leaves out (use --offscreen)\n"},
      {"--headless --autoplay --bot-profile pro" + data, "game: bad value \"pro\" for --bot-profile (expected NAME)\n"},
      {"--headless --bot-profile newcomer" + data, "game: --bot-profile needs --autoplay\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r = RunGame(c.args);
    EXPECT_EQ(r.exitCode, 2);
    // rfind with position 0 can match only at the very start, so this means "begins with": nothing
    // may be printed before the message, while text after it is allowed.
    EXPECT_EQ(r.output.rfind(c.message, 0), 0u) << r.output;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "data")) << "nothing was opened";
  // The largest 32-bit seed, one below the refused value, has to run normally.
  const RunResult seed = RunGame("--headless --frames 1 --seed 4294967295" + data);
  EXPECT_EQ(seed.exitCode, 0) << seed.output;
}

// A window keeps warnings and above (no display here, so it stops after loading the content,
// whose info line shows whether info gets through); headless runs write info; --log-level decides
// over both.
TEST(GameOptions, TheLogThresholdFollowsTheRunAndLogLevel) {
  TempFolder folder;
  const std::string data = " --data-dir " + folder.path.string();
  const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY";
  const struct {
    std::string args, environment;
    bool info;
  } cases[] = {
      {"--headless --frames 1", "", true},
      {"--frames 1", noDisplay, false},
      {"--frames 1 --log-level info", noDisplay, true},
      {"--headless --frames 1 --log-level warning", "", false},
      {"--headless --frames 1 --log-level error", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r = RunGame(c.args + data, c.environment);
    // Comparing two booleans covers both directions: the line must be there when info is true and
    // missing when it is false.
    EXPECT_EQ(r.output.find("[info] content: ") != std::string::npos, c.info) << r.output;
    if (!c.info) {
      EXPECT_EQ(r.output.find("[info]"), std::string::npos) << r.output;
    }
  }
  // "Info" differs from an accepted name only in its capital, so the match must be case-sensitive.
  for (const char* bad : {"loud", "exception", "Info"}) {
    const RunResult r = RunGame(std::string("--headless --log-level ") + bad + data);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.output.rfind(
                  std::string("game: bad value \"") + bad + "\" for --log-level (expected info|warning|error)\n", 0),
              0u)
        << r.output;
  }
}

// Every output option writes only a regular file: a device, a folder or a symbolic link (to a
// file or to a folder) is refused before the run, and stays as it was.
TEST(GameOptions, OutputsAreWrittenOnlyAsRegularFiles) {
  namespace fs = std::filesystem;
  TempFolder folder;
  WriteFile(folder / "kept.txt", "the player's notes");
  fs::create_directories(folder / "shots");
  fs::create_symlink(folder / "kept.txt", folder / "to_file");
  fs::create_symlink(folder / "shots", folder / "to_folder");
  const std::string data = " --data-dir " + (folder / "data").string();
  struct Case {
    std::string args;
    std::string message;
  };
  // The last two messages stop early, which is enough because only the start of the output is
  // compared.
  const Case cases[] = {
      {"--headless --frames 5 --record /dev/null",
       "game: --record /dev/null is a device; it writes only regular files\n"},
      {"--headless --frames 5 --record " + (folder / "shots").string(),
       "game: --record " + (folder / "shots").string() + " is a folder; it writes only regular files\n"},
      {"--headless --frames 5 --record " + (folder / "to_file").string(),
       "game: --record " + (folder / "to_file").string() +
           " is a symbolic link (name the file itself); it writes only regular files\n"},
      {"--offscreen --frames 2 --screenshot " + (folder / "to_folder").string(),
       "game: --screenshot " + (folder / "to_folder").string() +
           " is a symbolic link (name the file itself); it writes only regular files\n"},
      {"--headless --frames 5 --audio-out /dev/full", "game: --audio-out /dev/full is a device"},
      {"--level-sheet " + (folder / "shots").string(),
       "game: --level-sheet " + (folder / "shots").string() + " is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r = RunGame(c.args + data);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.output.rfind(c.message, 0), 0u) << r.output;
  }
  EXPECT_TRUE(fs::is_symlink(folder / "to_file"));
  // Writing through the link would have changed this text even though the link itself survived.
  EXPECT_EQ(ReadFile(folder / "kept.txt"), "the player's notes");
  EXPECT_TRUE(fs::is_empty(folder / "shots"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_FALSE(fs::exists(folder / "data")) << "nothing was opened";
  // An existing regular file is replaced by the recording.
  const RunResult over = RunGame("--headless --frames 5 --record " + (folder / "kept.txt").string() + data);
  EXPECT_EQ(over.exitCode, 0) << over.output;
  // The recording's header now stands where the notes were.
  EXPECT_EQ(ReadFile(folder / "kept.txt").rfind("teleport-blade-replay", 0), 0u);
  EXPECT_NE(RunGame("--help").output.find("symbolic link (even one to a"), std::string::npos);
}

TEST(GameOptions, AnUnknownSceneListsTheScenesThereAre) {
  TempFolder folder;
  const RunResult r = RunGame("--headless --frames 1 --scene nope --data-dir " + folder.path.string());
  // A well-formed name that matches no scene exits with 1, unlike the malformed names above, which
  // exit with 2.
  EXPECT_EQ(r.exitCode, 1);
  // Every scene file of the content, in name order.
  std::vector<std::string> names;
  // The expected list is read from the assets folder, so adding a scene needs no change here.
  // Directory order is unspecified, hence the sort below.
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(GAME_SOURCE_ASSETS_DIR) / "scenes"))
    names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  EXPECT_NE(r.output.find("there is no scene \"nope\"; the scenes are: " + list + "\n"), std::string::npos) << r.output;
}

TEST(GameOptions, KInAHeadlessRunSaysNothingIsRenderedAndWritesNothing) {
  TempFolder folder;
  WriteFile(folder / "input.txt", "5 key k\n6 keydown v\n");
  const RunResult r = RunGame("--headless --scene demo --frames 20 --input " + (folder / "input.txt").string() +
                              " --data-dir " + (folder / "data").string());
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Screenshots: nothing is rendered headless, so no picture is written\n"), std::string::npos)
      << r.output;
  EXPECT_FALSE(std::filesystem::exists(folder / "data" / "screenshots"));
}

TEST(GameOptions, AScreenshotThatCannotBeWrittenFailsTheRun) {
  TempFolder folder;
  const RunResult r = RunGame("--offscreen --frames 2 --screenshot " + (folder / "none" / "shot.png").string() +
                              " --data-dir " + (folder / "data").string());
  // This must come before the exit code check, so that a machine unable to render off-screen skips
  // the test.
  if (r.output.find("cannot render off-screen") != std::string::npos) GTEST_SKIP() << "no off-screen rendering here";
  EXPECT_EQ(r.exitCode, 1) << r.output;
}

}  // namespace
}  // namespace game::test
