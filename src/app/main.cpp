// The `game` executable: parses the options and runs the world with a window, off-screen or
// headless.

#include <cstdio>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "app/options.h"
#include "framework/passive_system.h"
#include "fx/sound_setting.h"
#include "level/level_sheet.h"
#include "platform/analytics/analytics.h"
#include "platform/app/app.h"
#include "platform/assets/content.h"
#include "platform/audio/audio.h"
#include "platform/core/app_paths.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/scripted_input.h"
#include "platform/prefs/data_folder.h"
#include "platform/prefs/prefs.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"

namespace game {

namespace {

// A window plays through the sound device; headless and off-screen runs are silent, or record
// what they mix when --audio-out names a file.
void StartAudio(World& world, const Options& options) {
  Audio& audio = world.GetService<Audio>();
  SoundSetting::Follow(world);
  if (!options.audioOut.empty())
    audio.StartRecording();
  else if (options.mode == Options::Mode::Window)
    audio.OpenDevice();
  else
    audio.TurnOff(options.mode == Options::Mode::Headless ? "headless run" : "off-screen run");
}

// Writes the recording of --audio-out; false when it could not be written.
bool FinishAudio(World& world, const Options& options) {
  return options.audioOut.empty() || world.GetService<Audio>().WriteRecording(options.audioOut);
}

int RunHeadless(const Options& options) {
  World world;
  world.GetService<Renderer>().settings.headless = true;
  PassiveSystem::Install(world);
  CommitPrefsEachFrame(world);
  StartAudio(world, options);
  if (!LoadFirstScene(world, options.scene)) return 1;
  std::optional<ScriptedInput> script;
  if (!options.inputScript.empty()) {
    std::string error;
    script = ScriptedInput::Load(options.inputScript, &error);
    if (!script) {
      std::fprintf(stderr, "game: %s\n", error.c_str());
      return 2;
    }
  }
  const long frames = options.frames < 0 ? 600 : options.frames;
  for (long f = 1; f <= frames; ++f) {
    if (script) script->Feed(f, world.input);
    world.Step(1.0f / 60.0f);
  }
  std::printf("headless: %ld frames, %.3f s game time, %zu root objects\n", frames, world.time.time, world.rootCount());
  world.Quit();
  return FinishAudio(world, options) ? 0 : 1;
}

// Opens what the game keeps between runs and loads the content; false when the game cannot start.
bool PrepareGame(const Options& options, const char* argv0, int& exitCode) {
  const auto assetsDir = FindAssetsDir(argv0, options.assetsDir);
  if (assetsDir.empty()) {
    std::fprintf(
        stderr,
        "game: no content folder found (looked beside the executable and in the source tree); use --assets DIR\n");
    exitCode = 1;
    return false;
  }
  if (options.checkContent) {
    exitCode = CheckContent(assetsDir);
    return false;
  }
  if (options.printAnalytics) {
    exitCode = PrintAnalytics(options.dataDir);
    return false;
  }
  // A broken asset is logged and left out; only the first scene failing stops the game.
  LoadContent(assetsDir);
  if (!options.levelSheet.empty()) {
    exitCode = WriteLevelSheet(options.levelSheet, Assets::Get());
    return false;
  }
  SetDataFolder(ResolveDataFolder(options.dataDir));
  OpenGamePrefs(options.dataDir);
  return true;
}

int RunWindow(const Options& o) {
  AppConfig config;
  config.offscreen = o.mode == Options::Mode::Offscreen;
  config.width = o.width;
  config.height = o.height;
  config.fullscreen = o.fullscreen;
  config.frames = o.frames;
  config.screenshot = o.screenshot;
  config.inputScript = o.inputScript;
  config.stats = o.stats;
  config.flat = o.flat;
  config.renderScale = o.renderScale;
  config.autoRenderScale = o.renderScaleMode == Options::RenderScale::Auto ||
                           (o.renderScaleMode == Options::RenderScale::Default && !config.offscreen);
  config.safeTop = o.safeTop;
  config.safeBottom = o.safeBottom;
  World world;
  PassiveSystem::Install(world);
  CommitPrefsEachFrame(world);
  StartAudio(world, o);
  const int exitCode = RunApp(world, config, [&](World& w) { return LoadFirstScene(w, o.scene); });
  if (!FinishAudio(world, o) && exitCode == 0) return 1;
  return exitCode;
}

}  // namespace
}  // namespace game

int main(int argc, char** argv) {
  using namespace game;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "game: %s\nTry 'game --help'.\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (!CheckOptionFiles(*options, error)) {
    std::fprintf(stderr, "game: %s\n", error.c_str());
    return 2;
  }
  if (!options->audioOut.empty() && options->mode == Options::Mode::Window) {
    std::fprintf(stderr, "game: --audio-out records headless or off-screen runs; add --headless or --offscreen\n");
    return 2;
  }
  RegisterAllTypes();
  Random::Shared().Seed(options->seed);
  int exitCode = 0;
  if (!PrepareGame(*options, argv[0], exitCode)) return exitCode;
  exitCode = options->mode == Options::Mode::Headless ? RunHeadless(*options) : RunWindow(*options);
  // Everything written is on disk before the process ends.
  if (!CloseGamePrefs() && exitCode == 0) exitCode = 1;
  return exitCode;
}
