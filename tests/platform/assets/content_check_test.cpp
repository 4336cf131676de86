// `game --check-content` checks everything the game will read: files no kind reads, templates and
// states named by plain strings, the UI's font. Each case breaks one thing in a copy of the game's
// own content, which checks clean.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/game_types.h"
#include "platform/assets/content.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/temp_folder.h"
#include "platform/scene/world.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

std::string RunCheck(const fs::path& dir, int& exitCode) {
  std::FILE* out = std::tmpfile();
  exitCode = CheckContent(dir, out, Assets::Get());
  std::rewind(out);
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
  std::fclose(out);
  return text;
}

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = ReadFile(file);
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << file;
  text.replace(at, from.size(), to);
  WriteFile(file, text);
}

struct CheckCase {
  const char* label;
  std::function<void(const fs::path&)> breakIt;
  std::string error;  // the one line printed before the summary
};

TEST(ContentCheck, EverythingTheGameReadsIsChecked) {
  RegisterAllTypes();
  const CheckCase cases[] = {
      {"upgrade of random bytes",
       [](const fs::path& d) { WriteFile(d / "upgrades" / "SwordBasic.json", "\x8f\x03garbage"); },
       "upgrades/SwordBasic.json: expected valid JSON, malformed at line 1, column 1"},
      {"deleted template named by a string", [](const fs::path& d) { fs::remove(d / "templates" / "Ragdoll.json"); },
       "scenes/anim_demo.json#/children/6/components/0/template: no template named \"Ragdoll\""},
      {"state the template lacks",
       [](const fs::path& d) {
         Replace(d / "scenes" / "anim_demo.json", R"("state": "Attack")", R"("state": "Dance")");
       },
       "scenes/anim_demo.json#/children/3/components/0/state: template \"CharacterBase\" has no state \"Dance\" "
       "(states: Idle, Attack)"},
      {"next state that does not exist",
       [](const fs::path& d) {
         Replace(d / "templates" / "CharacterBase.json", R"("next": "Idle")", R"("next": "Idel")");
       },
       "templates/CharacterBase.json#/components/0/states/1/next: no state \"Idel\" in this animator (states: Idle, "
       "Attack)"},
      {"missing font", [](const fs::path& d) { fs::remove(d / "fonts" / "DejaVuSans.ttf"); },
       "fonts/DejaVuSans.ttf: missing: the font of the UI's text"},
      {"font that is no font", [](const fs::path& d) { WriteFile(d / "fonts" / "DejaVuSans.ttf", "not a font"); },
       "fonts/DejaVuSans.ttf: expected the font of the UI's text, found no readable TrueType font"},
      {"missing texture", [](const fs::path& d) { fs::remove(d / "textures" / "ui_atlas.png"); },
       "textures/ui_atlas.png: texture of sprite:"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder folder;
    const fs::path dir = folder / "assets";
    fs::copy(GAME_SOURCE_ASSETS_DIR, dir, fs::copy_options::recursive);
    int exitCode = 1;
    std::string text = RunCheck(dir, exitCode);
    ASSERT_EQ(exitCode, 0) << text;
    c.breakIt(dir);
    text = RunCheck(dir, exitCode);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(text.rfind(c.error, 0), 0u) << text;
  }
  ProjectSettings::Get().Reset();
}

// Each shipped scene runs two seconds headless without logging an error (an attack preview whose
// events nobody handles, a spawner naming a template that is gone, ...).
TEST(ContentCheck, TheShippedScenesRunWithoutAnError) {
  RegisterAllTypes();
  ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  for (const auto& entry : fs::directory_iterator(fs::path(GAME_SOURCE_ASSETS_DIR) / "scenes")) {
    const std::string scene = entry.path().stem().string();
    SCOPED_TRACE(scene);
    LogCapture log(true);
    {
      // A fresh store each: one scene's saves must not become the next one's stored records.
      auto store = PrefStore::OpenInMemory();
      PrefsInstallScope installed(*store);
      World world;
      ASSERT_TRUE(LoadScene(world, scene));
      for (int frame = 0; frame < 120; ++frame) world.Step(1.0f / 60.0f);
    }
    for (const LogEntry& e : log.entries) EXPECT_NE(e.level, LogLevel::Error) << e.text;
  }
  Assets::Get().Clear();
  ProjectSettings::Get().Reset();
}

}  // namespace
}  // namespace game::test
