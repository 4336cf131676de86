/*
 * Checks how the data folder is chosen and that preferences written there survive a close and a
 * reopen. The table cases hand ResolveDataFolder a lookup over a map, so they need no change to
 * the process's environment. The GamePrefs tests open real stores in temporary folders through the
 * static Prefs interface, so each pairs its open with a close.
 */
#include "platform/prefs/data_folder.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "support/case_names.h"
#include "support/temp_folder.h"

namespace game {
namespace {

struct FolderCase {
  const char* name;
  std::string option;
  std::map<std::string, std::string> env;
  std::string expected;
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << test::CaseLabel(c); }

// Rows drop the winning source one by one: with no option, /env/d beats /xdg and is used as it
// stands, while /xdg gains the teleport-blade subfolder.
const FolderCase kFolders[] = {
    {"OptionWins", "/opt/d", {{kDataDirEnv, "/env/d"}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/p"}}, "/opt/d"},
    {"EnvironmentNext", "", {{kDataDirEnv, "/env/d"}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/p"}}, "/env/d"},
    {"XdgDataHome", "", {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/p"}}, "/xdg/teleport-blade"},
    {"RelativeXdgIsIgnored",
     "",
     {{"XDG_DATA_HOME", "rel"}, {"HOME", "/home/p"}},
     "/home/p/.local/share/teleport-blade"},
    {"EmptyValuesAreUnset",
     "",
     {{kDataDirEnv, ""}, {"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}},
     "/home/p/.local/share/teleport-blade"},
};

class DataFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DataFolder, FollowsOptionThenEnvironmentThenXdgThenHome) {
  const FolderCase& c = GetParam();
  auto env = [&](const char* name) -> const char* {
    auto it = c.env.find(name);
    // Null means unset, which stays distinct from a variable set to an empty string.
    return it == c.env.end() ? nullptr : it->second.c_str();
  };
  EXPECT_EQ(ResolveDataFolder(c.option, env), std::filesystem::path(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Order, DataFolder, ::testing::ValuesIn(kFolders),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GamePrefs, OpensAtStartAndFlushesAtQuit) {
  test::TempFolder dir;
  ASSERT_EQ(OpenGamePrefs(dir.path.string()), GamePrefsStatus::Saving);
  Prefs::SetInt("Money", 250);
  Prefs::SetString("save_X", "{}");  // never handed over by an EndFrame: the close must flush it
  EXPECT_TRUE(CloseGamePrefs());
  EXPECT_TRUE(std::filesystem::exists(dir / "prefs.db"));

  ASSERT_EQ(OpenGamePrefs(dir.path.string()), GamePrefsStatus::Saving);
  // The default of 100 differs from the stored 250, so a lost value cannot pass for a saved one.
  EXPECT_EQ(Prefs::GetInt("Money", 100), 250);
  EXPECT_EQ(Prefs::GetString("save_X"), "{}");
  EXPECT_TRUE(CloseGamePrefs());
  EXPECT_TRUE(CloseGamePrefs());  // a second close does nothing
}

TEST(GamePrefs, UsesTheEnvironmentVariableWithoutAnOption) {
  test::TempFolder dir;
  setenv(kDataDirEnv, (dir / "from-env").c_str(), 1);
  // Kept in a bool and checked after unsetenv, so a failed open cannot leave the variable set for
  // later tests.
  const bool opened = OpenGamePrefs("") == GamePrefsStatus::Saving;
  Prefs::SetInt("k", 1);
  CloseGamePrefs();
  unsetenv(kDataDirEnv);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(std::filesystem::exists(dir / "from-env" / "prefs.db"));
}

}  // namespace
}  // namespace game
