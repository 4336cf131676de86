// The cost of a frame of real play: the shipped main scene, headless, with the bot playing level
// after level through pointer events (aims, teleports, fights, coins, wins, level changes).
//   BM_PlayedFrame — one frame. Its time includes the bot's look at the screen and its planning;
//                    the counters are the world's step alone: allocs_per_frame (mean),
//                    frames_allocating (the share of frames that allocate at all), step_us (the
//                    step's mean), worst_ms (the slowest step) and levels (levels won while
//                    measuring). Goal: the slowest step far under a 60 Hz frame's 16.7 ms, level
//                    changes included, so nothing hitches; steady frames allocate nothing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "app/game_types.h"
#include "bot/autoplay_bot.h"
#include "framework/passive_system.h"
#include "platform/assets/content.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "save/save_prefs.h"
#include "support/alloc_counter.h"

namespace game {
namespace {

void BM_PlayedFrame(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  RegisterAllTypes();
  if (!LoadContent(GAME_SOURCE_ASSETS_DIR)) {
    state.SkipWithError("the content does not load");
    return;
  }
  auto store = PrefStore::OpenInMemory();
  PrefsInstallScope prefs(*store);
  World world;
  world.GetService<Renderer>().settings.headless = true;
  PassiveSystem::Install(world);
  CommitPrefsEachFrame(world);
  if (!LoadFirstScene(world)) {
    state.SkipWithError("the main scene does not load");
    return;
  }
  AutoplayBot bot(AutoplayBot::Mode::KeepPlaying);
  long frame = 1;
  double worstMs = 0, stepMs = 0;
  std::uint64_t allocs = 0;
  bool allocated = false;
  // The bot is the player here, not part of the game: only the world's step is timed and counted.
  auto step = [&] {
    float delta = 1.0f / 60.0f;
    bot.BeforeStep(world, frame, delta);
    const auto allocsBefore = bench::AllocCount();
    const auto start = std::chrono::steady_clock::now();
    world.Step(delta);
    stepMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto n = bench::AllocCount() - allocsBefore;
    allocs += n;
    allocated = n > 0;
    bot.AfterStep(world, frame, delta);
    ++frame;
  };
  for (int i = 0; i < 600; ++i) step();  // past the first level's start: pools and caches are warm

  const int levelsBefore = SavePrefs::LevelsText();
  std::uint64_t framesAllocating = 0, frames = 0;
  double totalStepMs = 0;
  allocs = 0;
  for (auto _ : state) {
    step();
    worstMs = std::max(worstMs, stepMs);
    totalStepMs += stepMs;
    framesAllocating += allocated;
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocs) / static_cast<double>(std::max<std::uint64_t>(frames, 1));
  state.counters["frames_allocating"] =
      static_cast<double>(framesAllocating) / static_cast<double>(std::max<std::uint64_t>(frames, 1));
  state.counters["step_us"] = 1000.0 * totalStepMs / static_cast<double>(std::max<std::uint64_t>(frames, 1));
  state.counters["worst_ms"] = worstMs;
  state.counters["levels"] = SavePrefs::LevelsText() - levelsBefore;
  world.Quit();
}

}  // namespace

BENCHMARK(BM_PlayedFrame)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace game
