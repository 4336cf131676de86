// The `game` executable: parses the options and runs the world with a window, off-screen or
// headless.

#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/app/app.h"
#include "platform/app/test_scene.h"
#include "platform/core/log.h"
#include "platform/input/scripted_input.h"
#include "platform/render/render_types.h"
#include "platform/scene/world.h"

namespace game {
void RegisterGameTypes();

namespace {

int RunHeadless(const Options& options) {
  World world;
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
  std::printf("headless: %ld frames, %.3f s game time, %zu root objects\n", frames, world.time.time,
              world.rootCount());
  world.Quit();
  return 0;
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
  config.safeTop = o.safeTop;
  config.safeBottom = o.safeBottom;
  World world;
  return RunApp(world, config, [](World& w) { BuildTestScene(w); });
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
  RegisterRenderTypes();
  RegisterGameTypes();
  if (options->mode == Options::Mode::Headless) return RunHeadless(*options);
  return RunWindow(*options);
}
