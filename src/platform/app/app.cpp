#include "platform/app/app.h"

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "platform/app/frame_driver.h"
#include "platform/app/frame_stats.h"
#include "platform/app/game_window.h"
#include "platform/app/render_scale_controller.h"
#include "platform/app/render_warm_up.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/input/scripted_input.h"
#include "platform/input/sdl_input.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/image_codec.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_system.h"

namespace game {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class Loop {
 public:
  Loop(World& world, const AppConfig& config) : _world(world), _config(config) {}
  // Before the window (and SDL with it) goes: a sound device still opening must not meet SDL's
  // shutdown, which would leave its thread waiting for ever.
  ~Loop() {
    if (auto* audio = _world.FindService<Audio>()) audio->WaitForDevice();
  }
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;
  int Run(const std::function<bool(World&)>& loadScene);
#ifdef __EMSCRIPTEN__
  // The browser owns the loop: it calls one frame at a time, so the page never blocks.
  void RunInBrowser(const std::function<bool(World&)>& loadScene);
#endif

 private:
  // Reads the input script, opens the window and loads the scene; an exit code when that fails.
  std::optional<int> Start(const std::function<bool(World&)>& loadScene);
  // Runs the next frame unless paused; false once the app must stop.
  bool Tick();
  // Prints the statistics and lets the world go; returns the exit code.
  int Finish();
  bool Open();
  bool PumpEvents();
  bool Frame(long frame, float delta);
  // Hands one frame's measured times to the statistics and the render scale.
  void Measure(const FrameTimes& times);
  void Resize();
#ifdef __EMSCRIPTEN__
  // Follows the page's "turn your phone" screen (Module.pageBlocked): the game waits under it.
  void FollowPageBlock();
#endif

  World& _world;
  const AppConfig& _config;
  GameWindow _window;
  SdlInput _sdlInput;
  Input _droppedInput;  // receives the window's input while the frame driver owns it
  std::optional<ScriptedInput> _script;
  FrameStats _stats;
  std::optional<RenderScaleController> _scaler;
  std::uint64_t _resourcesBeforeFrames = 0;  // GPU resources made by the start and the warm-up
  bool _paused = false;
  bool _pageBlocked = false;  // the page covers the game (a phone held sideways)
  bool _screenshotFailed = false;
  long _frame = 1;
  Clock::time_point _previous;
  double _intervalMs = 0;  // from the previous frame's start to this one's
#ifdef __EMSCRIPTEN__
  std::optional<FrameTimes> _previousTimes;  // the last frame's CPU times, waiting for its interval
#endif
};

#ifdef __EMSCRIPTEN__
// In a browser a frame that makes the display's refresh still takes the whole refresh between
// frames (the loop waits for it), so the render scale's budget is a little over one refresh: its
// "too slow" line (90%) lies above 60 frames a second, and a step down aims at one refresh (80%).
RenderScaleController::Settings ScaleSettings() {
  RenderScaleController::Settings settings;
  settings.budgetMs = 1.25 * 1000.0 / 60.0;
  return settings;
}
#else
RenderScaleController::Settings ScaleSettings() { return {}; }
#endif

bool Loop::Open() {
  WindowConfig wc;
  wc.offscreen = _config.offscreen;
  wc.width = _config.width;
  wc.height = _config.height;
  wc.fullscreen = _config.fullscreen;
  wc.vsync = !_config.unpaced;
  std::string error;
  if (!_window.Open(wc, error)) {
    if (_config.offscreen)
      std::fprintf(stderr, "game: cannot render off-screen (%s)\n", error.c_str());
    else
      std::fprintf(stderr, "game: cannot open a window (%s); try --offscreen or --headless\n", error.c_str());
    return false;
  }
  auto backend = CreateGlBackend(error);
  if (!backend) {
    std::fprintf(stderr, "game: the renderer cannot start: %s\n", error.c_str());
    return false;
  }
  Log::Info(fmt::format("Renderer: {}", backend->description()));
  Renderer& renderer = _world.GetService<Renderer>();
  renderer.AttachBackend(std::move(backend));
  renderer.settings.flat = _config.flat;
  renderer.settings.renderScale = _config.renderScale;
  renderer.settings.shadowQuality = _config.shadows;
#ifdef __EMSCRIPTEN__
  // A phone's browser: the shadow map's lookup in every lit pixel is the part it can least afford.
  if (_config.autoShadows) renderer.settings.shadowQuality = ShadowQuality::Blob;
#endif
  const bool dropShadows = _config.autoShadows && renderer.settings.shadowQuality == ShadowQuality::Map;
  if (_config.autoRenderScale || dropShadows) {
    RenderScaleController::Settings scaling = ScaleSettings();
    scaling.mayDropShadows = dropShadows;
    if (!_config.autoRenderScale) scaling.minScale = scaling.maxScale = _config.renderScale;
    _scaler.emplace(_config.renderScale, scaling);
  }
  // Textures and the UI's font are files beside the content that was loaded (--assets, an
  // installed game, the web page's packed files), not necessarily the source tree's.
  UiSystem& ui = _world.GetService<UiSystem>();
  const std::filesystem::path assets = _config.assetsDir.empty() ? Assets::Get().directory() : _config.assetsDir;
  if (!assets.empty()) {
    renderer.SetTextureFolder(assets / "textures");
    ui.SetFontPath((assets / kUiFontFile).string());
  }
  ui.PrepareFont();
  ui.SetSafeArea(_config.safeTop, _config.safeBottom);
  Resize();
  return true;
}

void Loop::Resize() {
  const Vec2 size = _window.pixelSize();
  _world.GetService<Renderer>().SetScreenSize(static_cast<int>(size.x), static_cast<int>(size.y));
}

// Returns false when the app must quit.
bool Loop::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    Input& target = _config.driver && _config.driver->OwnsInput() ? _droppedInput : _world.input;
    switch (_sdlInput.Handle(e, target, _window.pixelSize(), _window.windowSize())) {
      case SdlInput::AppEvent::Quit:
        return false;
      case SdlInput::AppEvent::Pause:
        _paused = !_config.offscreen;
        if (auto* audio = _world.FindService<Audio>()) audio->SetSuspended(_paused);
        if (_config.onBackground) _config.onBackground();
        break;
      case SdlInput::AppEvent::Resume:
        _paused = false;
        if (auto* audio = _world.FindService<Audio>()) audio->SetSuspended(false);
        break;
      case SdlInput::AppEvent::Resized:
        Resize();
        break;
      case SdlInput::AppEvent::None:
        break;
    }
  }
  if (_window.lost()) {
    Log::Info("The window was closed from outside; quitting");
    return false;
  }
  return true;
}

// Returns false when the frame driver ends the run.
bool Loop::Frame(long frame, float delta) {
  if (_script) _script->Feed(frame, _world.input);
  _droppedInput.BeginFrame();  // empties what the window said while the driver owns the input
  if (_config.driver) _config.driver->BeforeStep(_world, frame, delta);
  Renderer& renderer = _world.GetService<Renderer>();
  const auto start = Clock::now();
  _world.Step(delta);
  const bool goOn = !_config.driver || _config.driver->AfterStep(_world, frame, delta);
  const auto cpuEnd = Clock::now();
  FrameTimes times;
  if (frame > 1) times.intervalMs = _intervalMs;
  times.submitMs = renderer.lastFrameSubmitMs();
  times.simMs = std::max(Ms(cpuEnd - start) - times.submitMs, 0.0);
#ifdef __EMSCRIPTEN__
  // In a browser glFinish returns at once (the GPU works in another process); when the GPU falls
  // behind, the browser spaces the frames out instead. So the time from one frame's start to the
  // next is what that frame really cost, and the part of it beyond its CPU work counts as the GPU's.
  if (_previousTimes && _intervalMs > 0) {
    _previousTimes->gpuWaitMs = std::max(_intervalMs - _previousTimes->simMs - _previousTimes->submitMs, 0.0);
    Measure(*_previousTimes);
  }
  _previousTimes = times;
#else
  // Waiting for the GPU costs some overlap of CPU and GPU work, but tells how long the frame
  // really took, which the statistics and the render scale need. Off-screen there is no display
  // to hold the frames back: without the wait a software rasteriser queues frame after frame
  // (60 MiB more in ten seconds).
  if (_config.stats || _scaler || _config.offscreen) renderer.backend()->Finish();
  times.gpuWaitMs = Ms(Clock::now() - cpuEnd);
  Measure(times);
#endif
  _stats.drawCalls = renderer.lastFrameDrawCalls();
  _stats.renderScale = renderer.settings.renderScale;
  const bool last = (_config.frames >= 0 && frame >= _config.frames) || !goOn;
  if (last && !_config.screenshot.empty()) {
    RgbImage image;
    renderer.ReadScreen(image);
    if (WritePng(_config.screenshot, image)) {
      Log::Info("Wrote " + _config.screenshot);
    } else {
      _screenshotFailed = true;  // logged by WritePng; the run ends with exit code 1
    }
  }
  _window.Swap();
  if (frame == 1) _stats.firstFrameMs = MillisecondsSinceProcessStart();
  return goOn;
}

void Loop::Measure(const FrameTimes& times) {
  if (_config.stats) _stats.Add(times);
  if (!_scaler) return;
  Renderer& renderer = _world.GetService<Renderer>();
  renderer.settings.renderScale = _scaler->Add(times);
  if (_scaler->blobShadows()) renderer.settings.shadowQuality = ShadowQuality::Blob;
}

std::optional<int> Loop::Start(const std::function<bool(World&)>& loadScene) {
  if (!_config.inputScript.empty()) {
    std::string error;
    _script = ScriptedInput::Load(_config.inputScript, &error);
    if (!_script) {
      std::fprintf(stderr, "game: %s\n", error.c_str());
      return 2;
    }
  }
  if (!Open()) return 1;
  if (loadScene && !loadScene(_world)) {
    _world.GetService<Renderer>().AttachBackend(nullptr);
    return 1;
  }
  // Before the first frame: so that no frame a player sees compiles, uploads or bakes.
  WarmUpRenderer(_world, _scaler && _config.autoShadows, _scaler && _config.autoRenderScale);
  _resourcesBeforeFrames = _world.GetService<Renderer>().backend()->resourcesMade();
#if defined(__GLIBC__)
  // Loading freed a lot (content documents, the font's bake, scratch); hand it back now, once,
  // instead of keeping it resident for the whole game.
  malloc_trim(0);
#endif
  _previous = Clock::now();
  return std::nullopt;
}

bool Loop::Tick() {
  if (_config.frames >= 0 && _frame > _config.frames) return false;
  if (!PumpEvents()) return false;
#ifdef __EMSCRIPTEN__
  FollowPageBlock();
#endif
  if (_paused || _pageBlocked) {
    // Nothing runs while the app is in the background; the clock restarts on return.
    _previous = Clock::now();
#ifdef __EMSCRIPTEN__
    _previousTimes.reset();  // that frame's interval holds the pause
#endif
    return true;
  }
  const auto now = Clock::now();
  _intervalMs = Ms(now - _previous);
  const float delta = _config.offscreen ? 1.0f / 60.0f : static_cast<float>(_intervalMs / 1000.0);
  _previous = now;
  return Frame(_frame++, delta);
}

int Loop::Finish() {
  if (const RenderBackend* backend = _world.GetService<Renderer>().backend())
    _stats.glObjectsInFrames = static_cast<long>(backend->resourcesMade() - _resourcesBeforeFrames);
  if (_config.stats) std::printf("%s\n", _stats.Format().c_str());
  if (_config.driver) _config.driver->EndRun(_world);
  _world.Quit();
  // GL objects go while the context is still current.
  _world.GetService<Renderer>().AttachBackend(nullptr);
  return _screenshotFailed ? 1 : 0;
}

int Loop::Run(const std::function<bool(World&)>& loadScene) {
  if (const auto failed = Start(loadScene)) return *failed;
  const double frameBudgetMs = 1000.0 / 60.0;
  for (;;) {
    const auto start = Clock::now();
    const long before = _frame;
    if (!Tick()) break;
    if (_paused) {
      SDL_WaitEventTimeout(nullptr, 100);
      continue;
    }
    if (_frame != before && !_config.offscreen && !_config.unpaced && !_window.vsync()) {
      const double spent = Ms(Clock::now() - start);
      if (spent < frameBudgetMs)
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(frameBudgetMs - spent));
    }
  }
  return Finish();
}

#ifdef __EMSCRIPTEN__
void Loop::FollowPageBlock() {
  const bool blocked = EM_ASM_INT({ return Module.pageBlocked ? 1 : 0; }) != 0;
  if (blocked == _pageBlocked) return;
  _pageBlocked = blocked;
  // A finger held as the phone turns is let go, as when it lifts.
  if (blocked) _world.input.ReleaseAll();
  if (auto* audio = _world.FindService<Audio>()) audio->SetSuspended(_paused || _pageBlocked);
  Log::Info(blocked ? "The page covers the game (the phone is held sideways); waiting"
                    : "The page shows the game again; going on");
}

void Loop::RunInBrowser(const std::function<bool(World&)>& loadScene) {
  if (const auto failed = Start(loadScene)) {
    Log::ErrorF("game: cannot start (exit code {})", *failed);
    EM_ASM({
      if (Module.onAbort) Module.onAbort('the game could not start; the console says why');
    });
    return;
  }
  // The page may ask for a fixed rate (Module.frameRate): a headless browser without a display
  // may call animation frames only once, while a timer keeps running. Module.loopStarted tells
  // the page that the game got this far (a run that ends before, on a bad option say, says why
  // only in the console).
  const int fps = EM_ASM_INT({
    Module.loopStarted = true;
    return Module.frameRate | 0;
  });
  emscripten_set_main_loop_arg(
      [](void* self) {
        auto* loop = static_cast<Loop*>(self);
        const double start = emscripten_get_now();
        if (loop->Tick()) {
          // The page (and its test) can tell how far the game is: the frames run, when the first
          // one ended (ms since the page began loading), the time the frames took, the time scale
          // (a held finger slows time) and the 3D scene's render scale.
          EM_ASM(
              {
                if (!Module.framesRun && $0 > 0) {
                  Module.firstFrameMs = performance.now();
                  if (Module.onFirstFrame) Module.onFirstFrame();
                }
                if ($0 > Module.framesRun) Module.frameMsTotal = (Module.frameMsTotal || 0) + $1;
                Module.framesRun = $0;
                Module.timeScale = $2;
                Module.renderScale = $3;
              },
              loop->_frame - 1, emscripten_get_now() - start, loop->_world.time.timeScale,
              loop->_world.GetService<Renderer>().settings.renderScale);
          return;
        }
        emscripten_cancel_main_loop();
        Log::InfoF("game: stopped after {} frames (exit code {})", loop->_frame - 1, loop->Finish());
      },
      this, fps, 1);
}
#endif

}  // namespace

int RunApp(World& world, const AppConfig& config, const std::function<bool(World&)>& loadScene) {
#ifdef __EMSCRIPTEN__
  // The browser runs the frames from its own loop; this call does not return to its caller, whose
  // objects (the world among them) stay as they are for the frames to use.
  auto* loop = new Loop(world, config);
  loop->RunInBrowser(loadScene);
  return 1;  // reached only when the game could not start
#else
  Loop loop(world, config);
  return loop.Run(loadScene);
#endif
}

}  // namespace game
