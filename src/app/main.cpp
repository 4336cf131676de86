// The `game` executable: parses the options and runs the world with a window, off-screen or
// headless.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/game_analytics.h"
#include "app/game_types.h"
#include "app/options.h"
#include "app/output_file.h"
#include "bot/autoplay_bot.h"
#include "bot/level_run.h"
#include "bot/replay_drivers.h"
#include "bot/state_hash.h"
#include "framework/passive_system.h"
#include "fx/sound_setting.h"
#include "level/level_sheet.h"
#include "levelgen/endless_proof.h"
#include "levelgen/endless_run.h"
#include "platform/analytics/analytics.h"
#include "platform/app/app.h"
#include "platform/app/frame_driver.h"
#include "platform/app/message_box.h"
#include "platform/assets/content.h"
#include "platform/audio/audio.h"
#include "platform/core/app_paths.h"
#include "platform/core/child_process.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/scripted_input.h"
#include "platform/prefs/data_folder.h"
#include "platform/prefs/prefs.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"

namespace game {

namespace {

// The exit status of a second game started on a data folder that a running game holds.
constexpr int kExitDataFolderInUse = 4;
constexpr const char* kDataFolderInUse = "The game is already running with this data folder";

// What --help says after the options.
constexpr const char* kExitStatusText =
    "\nExit status:\n"
    "  0  the run ended normally\n"
    "  1  the game could not start or run, some progress could not be stored, --check-content found an\n"
    "     error, or a --levels run lost a level\n"
    "  2  a bad option, or an input or replay file that cannot be read\n"
    "  3  a replay recorded by another build or on other content\n"
    "  4  another game is already running with this data folder (nothing in it was touched)\n";

// One line on stderr and, with a window, the same words in a message box the player closes.
void RefuseSecondGame(const Options& options) {
  std::fprintf(stderr, "game: %s (%s)\n", kDataFolderInUse, ResolveDataFolder(options.dataDir).string().c_str());
  if (options.mode == Options::Mode::Window) ShowStartupMessage("Teleport Blade", kDataFolderInUse);
}

// A window plays through the sound device (opened once the window is up, see RunWindow);
// headless and off-screen runs are silent, or record what they mix when --audio-out names a file.
void StartAudio(World& world, const Options& options) {
  Audio& audio = world.GetService<Audio>();
  SoundSetting::Follow(world);
  if (!options.audioOut.empty())
    audio.StartRecording();
  else if (options.mode != Options::Mode::Window)
    audio.TurnOff(options.mode == Options::Mode::Headless ? "headless run" : "off-screen run");
}

// Writes the recording of --audio-out; false when it could not be written.
bool FinishAudio(World& world, const Options& options) {
  return options.audioOut.empty() || world.GetService<Audio>().WriteRecording(options.audioOut);
}

int RunHeadless(const Options& options, FrameDriver* driver) {
  World world;
  world.GetService<Renderer>().settings.headless = true;
  PassiveSystem::Install(world);
  CommitPrefsEachFrame(world);
  AttachGameAnalytics(world, options);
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
  const long frames = options.frames < 0 ? (driver ? -1 : 600) : options.frames;
  long f = 1;
  for (; frames < 0 || f <= frames; ++f) {
    if (script) script->Feed(f, world.input);
    float delta = 1.0f / 60.0f;
    if (driver) driver->BeforeStep(world, f, delta);
    world.Step(delta);
    if (driver && !driver->AfterStep(world, f, delta)) break;
  }
  std::printf("headless: %ld frames, %.3f s game time, %zu root objects\n", std::min(f, frames < 0 ? f : frames),
              world.time.time, world.rootCount());
  if (driver) driver->EndRun(world);
  world.Quit();
  DetachGameAnalytics();
  return FinishAudio(world, options) ? 0 : 1;
}

// Prints the state hash as the run's last line once the run ends.
class HashPrinter : public FrameDriver {
 public:
  explicit HashPrinter(FrameDriver& inner) : _inner(inner) {}
  void BeforeStep(World& w, long frame, float& delta) override { _inner.BeforeStep(w, frame, delta); }
  bool OwnsInput() const override { return _inner.OwnsInput(); }
  bool AfterStep(World& w, long frame, float delta) override { return _inner.AfterStep(w, frame, delta); }
  void EndRun(World& w) override {
    _inner.EndRun(w);
    hash = StateHash(w);
    ended = true;
  }
  std::uint64_t hash = 0;
  bool ended = false;  // the run reached its end (a scene that failed to load never starts one)

 private:
  FrameDriver& _inner;
};

// A window's or an off-screen run's content, loading on another thread while the window opens.
std::future<void> g_contentLoading;
std::filesystem::path g_assetsDir;

// Opens what the game keeps between runs and loads the content (for a window or an off-screen run
// it leaves it loading: FinishContent waits for it); false when the game cannot start.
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
  if (!options.levelSheet.empty()) {
    LoadContent(assetsDir);
    exitCode = WriteLevelSheet(options.levelSheet, Assets::Get());
    return false;
  }
  // Before the content: a second game says so at once.
  SetDataFolder(ResolveDataFolder(options.dataDir));
  if (OpenGamePrefs(options.dataDir) == GamePrefsStatus::InUseElsewhere) {
    RefuseSecondGame(options);
    exitCode = kExitDataFolderInUse;
    return false;
  }
  g_assetsDir = assetsDir;
#ifndef __EMSCRIPTEN__
  if (options.mode != Options::Mode::Headless) {
    // The window and the GPU start meanwhile (see RunWindow): each takes about a fifth of the start.
    g_contentLoading = std::async(std::launch::async, [assetsDir] { LoadContent(assetsDir); });
    return true;
  }
#endif
  LoadContent(assetsDir);
  StartGameAnalytics(options);  // reads the project's settings
  // Endless mode proves each next level in a child process of the game.
  EndlessRun::MakeProof = [program = ChildProcess::RunningProgram(), assets = assetsDir.string()] {
    return MakeChildProcessProof(program, assets);
  };
  return true;
}

// Waits for the content that PrepareGame left loading, then starts what reads it.
void FinishContent(const Options& options) {
  if (!g_contentLoading.valid()) return;
  g_contentLoading.get();
  StartGameAnalytics(options);  // reads the project's settings
}

// Waits for content still loading: a window that never opened never waited for it, and the loading
// must end before the registry it fills goes away with the process.
void WaitForContent() {
  if (g_contentLoading.valid()) g_contentLoading.wait();
}

int RunWindow(const Options& o, FrameDriver* driver) {
  AppConfig config;
  config.driver = driver;
  config.offscreen = o.mode == Options::Mode::Offscreen;
  config.width = o.width;
  config.height = o.height;
  config.fullscreen = o.fullscreen;
  config.frames = o.frames;
  config.screenshot = o.screenshot;
  config.inputScript = o.inputScript;
  config.stats = o.stats;
  config.flat = o.flat;
  config.unpaced = o.unpaced;
  config.renderScale = o.renderScale;
  config.autoRenderScale = o.renderScaleMode == Options::RenderScale::Auto ||
                           (o.renderScaleMode == Options::RenderScale::Default && !config.offscreen);
  config.autoShadows =
      o.shadows == Options::Shadows::Auto || (o.shadows == Options::Shadows::Default && !config.offscreen);
  config.shadows = o.shadows == Options::Shadows::Blob  ? ShadowQuality::Blob
                   : o.shadows == Options::Shadows::Off ? ShadowQuality::Off
                                                        : ShadowQuality::Map;
  config.safeTop = o.safeTop;
  config.safeBottom = o.safeBottom;
  config.onBackground = [] { SendGameAnalyticsNow(); };
  config.assetsDir = g_assetsDir;
  World world;
  PassiveSystem::Install(world);
  CommitPrefsEachFrame(world);
  StartAudio(world, o);
  // The window and the renderer start while the content loads; the scene waits for it.
  const int exitCode = RunApp(world, config, [&](World& w) {
    // The sound device is found while the scene loads and the renderer warms up.
    if (o.mode == Options::Mode::Window && o.audioOut.empty()) w.GetService<Audio>().OpenDeviceInBackground();
    FinishContent(o);
    AttachGameAnalytics(w, o);
    return LoadFirstScene(w, o.scene);
  });
  DetachGameAnalytics();
  if (!FinishAudio(world, o) && exitCode == 0) return 1;
  return exitCode;
}

int Run(const Options& o, FrameDriver* driver) {
  return o.mode == Options::Mode::Headless ? RunHeadless(o, driver) : RunWindow(o, driver);
}

ReplayFile ReplayHeader(const Options& o, const char* argv0) {
  ReplayFile header;
  header.build = HexHash(HashRunningExecutable());
  header.content = HexHash(HashContentFolder(FindAssetsDir(argv0, o.assetsDir).string()));
  header.seed = o.seed;
  header.scene = o.scene;
  return header;
}

// The bot's hand that the options name, its aim error seeded by --seed.
BotProfile ProfileOf(const Options& o) {
  BotProfile profile = BotProfile::Named(o.botProfile).value_or(BotProfile::Expert());
  profile.seed = o.seed;
  return profile;
}

// A normal run, a bot's run, or a recorded one (`--record`): the player's own store.
int RunGame(const Options& o, const char* argv0) {
  std::optional<AutoplayBot> bot;
  if (o.autoplay) bot.emplace(AutoplayBot::Mode::KeepPlaying, ProfileOf(o));
  FrameDriver* inner = bot ? &*bot : nullptr;
  if (o.recordFile.empty()) return Run(o, inner);
  ReplayFile header = ReplayHeader(o, argv0);
  header.prefs = Prefs::Store().Snapshot();
  // The bot (if any) plays, and the recorder writes down what reached the world.
  class Both : public FrameDriver {
   public:
    Both(FrameDriver* first, ReplayRecorder& rec) : _first(first), _rec(rec) {}
    void BeforeStep(World& w, long f, float& d) override {
      if (_first) _first->BeforeStep(w, f, d);
    }
    bool OwnsInput() const override { return _first && _first->OwnsInput(); }
    bool AfterStep(World& w, long f, float d) override {
      const bool goOn = !_first || _first->AfterStep(w, f, d);
      return _rec.AfterStep(w, f, d) && goOn;
    }

   private:
    FrameDriver* _first;
    ReplayRecorder& _rec;
  };
  ReplayRecorder recorder(std::move(header));
  Both both(inner, recorder);
  HashPrinter printer(both);
  const int code = Run(o, &printer);
  if (code != 0 || !printer.ended) {
    std::fprintf(stderr, "game: the run did not start; nothing was recorded to %s\n", o.recordFile.c_str());
    return code != 0 ? code : 1;
  }
  if (std::string error; !WriteWholeFile(o.recordFile, recorder.file().ToText(), error)) {
    std::fprintf(stderr, "game: the recording was not written: %s\n", error.c_str());
    return 1;
  }
  std::printf("recorded %zu frames to %s\nstate_hash=%s\n", recorder.file().frames.size(), o.recordFile.c_str(),
              HexHash(printer.hash).c_str());
  return code;
}

// `--replay FILE`: refuses a file made by another build or on other content; plays it on an
// in-memory store holding the recording's start state, so the player's progress is never touched.
int RunReplay(const Options& o, const char* argv0) {
  std::string error;
  auto file = ReplayFile::Load(o.replayFile, error);
  if (!file) {
    std::fprintf(stderr, "game: %s: %s\n", o.replayFile.c_str(), error.c_str());
    return 2;
  }
  const ReplayFile here = ReplayHeader(o, argv0);
  if (file->build != here.build) {
    std::fprintf(stderr, "game: %s was recorded by another build of the game (%s, this is %s)\n", o.replayFile.c_str(),
                 file->build.c_str(), here.build.c_str());
    return 3;
  }
  if (file->content != here.content) {
    std::fprintf(stderr, "game: %s was recorded on other content (%s, this is %s)\n", o.replayFile.c_str(),
                 file->content.c_str(), here.content.c_str());
    return 3;
  }
  const auto assetsDir = FindAssetsDir(argv0, o.assetsDir);
  LoadContent(assetsDir);
  auto store = PrefStore::OpenInMemory();
  PrefsInstallScope installed(*store);
  RestorePrefs(*file);
  Random::Shared().Seed(file->seed);
  Options run = o;
  run.scene = file->scene;
  run.frames = static_cast<long>(file->frames.size());
  run.inputScript.clear();
  run.width = file->screenWidth;
  run.height = file->screenHeight;
  ReplayPlayer player(*file);
  HashPrinter printer(player);
  const int code = Run(run, &printer);
  // A run that never started (its scene failed) has no state to show: no hash, and a failure.
  if (code != 0 || !printer.ended) {
    std::fprintf(stderr, "game: %s could not be replayed (its scene did not load; see the errors above)\n",
                 o.replayFile.c_str());
    return code != 0 ? code : 1;
  }
  std::printf("replayed %zu frames\nstate_hash=%s\n", file->frames.size(), HexHash(printer.hash).c_str());
  return 0;
}

// `--autoplay --levels ...`: one fresh run per level, a table, exit 0 only when every level is won.
int RunLevelTable(const Options& o, const char* argv0) {
  const auto assetsDir = FindAssetsDir(argv0, o.assetsDir);
  if (assetsDir.empty()) {
    std::fprintf(stderr, "game: no content folder found; use --assets DIR\n");
    return 1;
  }
  LoadContent(assetsDir);
  LevelRunConfig config;
  config.scene = o.scene;
  config.firstLevel = o.firstLevel;
  config.lastLevel = o.lastLevel;
  config.timeLimitSeconds = o.levelTimeLimit;
  config.profile = ProfileOf(o);
  return RunLevels(config, stdout);
}

// `--prove-level SEED,DIFFICULTY`: endless mode's proof of one level, in a process of its own, on
// an in-memory store (the player's is never opened).
int RunProveLevel(const Options& o, const char* argv0) {
  const auto assetsDir = FindAssetsDir(argv0, o.assetsDir);
  if (assetsDir.empty()) {
    std::fprintf(stderr, "game: no content folder found; use --assets DIR\n");
    return 2;
  }
  LoadContent(assetsDir);
  return RunLevelProof(o.proveSeed, o.proveDifficulty);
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
    std::fputs(kExitStatusText, stdout);
    return 0;
  }
  Log::SetThreshold(LogThresholdFor(*options));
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
  if (options->levelRun) return RunLevelTable(*options, argv[0]);
  if (options->proveLevel) return RunProveLevel(*options, argv[0]);
  if (!options->replayFile.empty()) return RunReplay(*options, argv[0]);
  if (!PrepareGame(*options, argv[0], exitCode)) return exitCode;
  exitCode = RunGame(*options, argv[0]);
  WaitForContent();
  FinishGameAnalytics();
  // Everything written is on disk before the process ends.
  if (!CloseGamePrefs() && exitCode == 0) exitCode = 1;
  return exitCode;
}
