// The whole loop through the pointer, headless: in a two-level fixture the player aims beside the
// enemy and lets go, the sword kills it, the exit opens, the player teleports into it, the win
// screen shows the stats and its Next button loads level 2; there the player teleports onto spikes,
// dies, and the Restart button reloads level 2. The preference file then holds the progress, the
// levels won and the coins, and the analytics queue lists start, win, start, loss, start.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "level/escape_level.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "level/lose_ui.h"
#include "level/main_ui.h"
#include "level/victory_ui.h"
#include "platform/analytics/analytics.h"
#include "platform/assets/content.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/temp_folder.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_widgets.h"
#include "save/save_prefs.h"
#include "support/test_world.h"
#include "teleport/teleport_ability.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// The game's content with the fixture's levels and scene added.
fs::path MakeContent(const fs::path& folder) {
  const fs::path content = folder / "assets";
  fs::copy(GAME_SOURCE_ASSETS_DIR, content, fs::copy_options::recursive);
  fs::copy(fs::path(GAME_TEST_DATA_DIR) / "levels_fixture", content,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return content;
}

class Player {
 public:
  explicit Player(World& w) : world(w) {}

  Vec2 ScreenOf(Vec3 floorPoint) const {
    const Vec3 p = Camera::main(world)->WorldToScreenPoint(floorPoint);
    return {p.x, p.y};
  }
  // Presses at a floor point, holds for a few frames and lets go there.
  void AimAndRelease(Vec3 floorPoint) {
    const Vec2 at = ScreenOf(floorPoint);
    world.input.Queue({InputEventKind::PointerDown, at, 0});
    Step(4);
    world.input.Queue({InputEventKind::PointerUp, at, 0});
    Step();
  }
  // Presses and releases at the centre of a button's screen rectangle.
  void Click(const Button& button) {
    world.GetService<UiSystem>().Layout();
    const UiRect* rect = button.gameObject().GetComponent<UiRect>();
    ASSERT_NE(rect, nullptr);
    const Vec2 centre = (rect->screenMin() + rect->screenMax()) * 0.5f;
    world.input.Queue({InputEventKind::PointerDown, centre, 0});
    Step();
    world.input.Queue({InputEventKind::PointerUp, centre, 0});
    Step();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(test::TestWorld::kFrame);
  }
  // Steps until `done` holds, at most `seconds` of real time; whether it came true.
  bool StepUntil(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  World& world;
};

std::string PrintedAnalytics(const fs::path& data) {
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(PrintAnalytics(data.string(), out), 0);
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

std::string CommandOutput(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string text;
  for (int c; (c = std::fgetc(pipe)) != EOF;) text += static_cast<char>(c);
  pclose(pipe);
  return text;
}

// Each line from its "event" key on, without the id and the time stamp.
std::vector<std::string> Events(const std::string& printed) {
  std::vector<std::string> out;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) out.push_back(line.substr(line.find("\"event\"")));
  return out;
}

TEST(LevelFlowEndToEnd, WinTheFirstLevelLoseTheSecondAndRestartIt) {
  test::TempFolder folder;
  RegisterAllTypes();
  ASSERT_TRUE(LoadContent(MakeContent(folder.path)));
  const fs::path data = folder / "data";
  fs::create_directories(data);
  {
    auto store = PrefStore::Open(data);
    ASSERT_TRUE(store);
    PrefsInstallScope scope(*store);
    test::TestWorld t;
    CommitPrefsEachFrame(t.world);
    const bool loaded = LoadScene(t.world, "e2e");
    for (const LogEntry& e : t.log.entries)
      if (!loaded && e.level != LogLevel::Info) ADD_FAILURE() << e.text;
    ASSERT_TRUE(loaded);
    Player p(t.world);
    p.Step(3);
    LevelManager& manager = *LevelManager::Instance;
    MainUi& ui = *manager.mainUi;
    TeleportAbility& teleport = *manager.Player->GetAbility<TeleportAbility>();
    ASSERT_EQ(manager.txtLevelize->text, "Level 1");
    ASSERT_EQ(manager.enemyRest, 1);

    // Beside the enemy: the coin on the way is banked, the sword kills, the exit opens.
    p.AimAndRelease({1.5f, 0, 2});
    EXPECT_NEAR(manager.Player->transform().position().x, 1.5f, 0.05f);
    EXPECT_EQ(SavePrefs::Money(), 101);
    ASSERT_TRUE(p.StepUntil([&] { return manager._levelHandler->Escape->gameObject().activeSelf(); }, 5));
    EXPECT_EQ(manager.enemyRest, 0);

    // Into the exit: the win screen with the level's stats.
    p.AimAndRelease({0, 0, 6});
    ASSERT_TRUE(p.StepUntil([&] { return ui.WinUi->gameObject().activeSelf(); }, 2));
    EXPECT_EQ(ui.WinUi->TextStats->text, "Enemy: 1\nMoney: 1");
    EXPECT_TRUE(teleport.Pause);

    p.Click(*ui.WinUi->NextButton);
    p.Step(2);
    EXPECT_FALSE(ui.WinUi->gameObject().activeSelf());
    EXPECT_EQ(manager._levelHandler->gameObject().name().rfind("E2ESecond", 0), 0u);
    EXPECT_EQ(manager.txtLevelize->text, "Level 2");
    EXPECT_FALSE(teleport.Pause);

    // Onto the spikes: the player dies and the lose screen shows.
    p.AimAndRelease({0, 0, 0});
    ASSERT_TRUE(p.StepUntil([&] { return ui.LoseUi->gameObject().activeSelf(); }, 2));
    EXPECT_TRUE(teleport.Pause);

    p.Click(*ui.LoseUi->ButtonRestart);
    p.Step(2);
    EXPECT_FALSE(ui.LoseUi->gameObject().activeSelf());
    EXPECT_EQ(manager._levelHandler->gameObject().name().rfind("E2ESecond", 0), 0u);
    EXPECT_EQ(manager.Player->transform().position(), Vec3(0, 0, -4));
    EXPECT_FALSE(teleport.Pause);
    t.world.Quit();
    EXPECT_EQ(t.log.Count(LogLevel::Error) + t.log.Count(LogLevel::Exception), 0);
  }
  auto reopened = PrefStore::Open(data);
  ASSERT_TRUE(reopened);
  {
    PrefsInstallScope scope(*reopened);
    EXPECT_EQ(SavePrefs::LevelsProgress(), 1);
    EXPECT_EQ(SavePrefs::LevelsText(), 1);
    EXPECT_EQ(SavePrefs::Money(), 101);
  }
  reopened.reset();
  const std::string printed = PrintedAnalytics(data);
  // The same lines from the game's own `--print-analytics`, when the game is built beside the tests.
  const fs::path game = fs::path(GAME_BINARY_DIR) / "game";
  if (fs::exists(game)) {
    EXPECT_EQ(CommandOutput(game.string() + " --print-analytics --data-dir " + data.string()), printed);
  }
  EXPECT_EQ(Events(printed), (std::vector<std::string>{
                                 R"("event":"GameStarted","level":"0"})",
                                 R"("event":"GameFinished","success":true,"score":1.0,"level":"0"})",
                                 R"("event":"GameStarted","level":"1"})",
                                 R"("event":"GameFinished","success":false,"score":0.0,"level":"1"})",
                                 R"("event":"GameStarted","level":"1"})",
                             }));
}

// The screens a scene takes from the GameCanvas template come wired to each other.
TEST(LevelFlowEndToEnd, GameCanvasTemplateHoldsTheWiredScreens) {
  RegisterAllTypes();
  ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  const GameObject* original = Assets::Get().FindTemplate("GameCanvas");
  ASSERT_NE(original, nullptr);
  test::TestWorld t;
  MainUi& ui = *t.world.Instantiate(*original).GetComponent<MainUi>();
  ASSERT_TRUE(ui.WinUi && ui.LoseUi && ui.TutorUi && ui.GameUi);
  ASSERT_TRUE(ui.WinUi->TextStats && ui.WinUi->NextButton && ui.LoseUi->ButtonRestart);
  for (const Button* b : {ui.WinUi->NextButton.get(), ui.LoseUi->ButtonRestart.get()})
    EXPECT_NE(b->gameObject().GetComponent<UiRect>(), nullptr);
  EXPECT_EQ(&ui.WinUi->NextButton->gameObject().transform().parent()->gameObject(), &ui.WinUi->gameObject());
}

}  // namespace
}  // namespace game
