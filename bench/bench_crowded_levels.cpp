// The CPU side of a frame on the crowded test levels and on level 30, headless: the world's step
// (physics and its sync, behaviours, animation, transforms) and the building of the main camera's
// draw list (culling, skin matrices), which is what a frame costs before the GPU's share.
//   BM_CrowdedFrame/0  level 30 of the shipped content
//   BM_CrowdedFrame/1  4,500 brutes (tests/support/data/large_levels/levels/Brutes4500.json)
//   BM_CrowdedFrame/2  30,000 coins (.../Coins30000.json)
// The player lands 3 units nearer the nearest enemy every 90 frames, so that fights, deaths and
// ragdolls are part of the frames measured.
// Counters: step_ms and pass_ms (means), p99_ms (the 99th percentile of step + pass), draws (the
// pass's commands, last frame). Goal: step + pass well under the 33 ms a frame of these levels
// may take on a phone-class CPU, level 30 no slower than before.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "app/game_types.h"
#include "combat/character.h"
#include "framework/passive_system.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "platform/assets/content.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "save/save_prefs.h"
#include "support/temp_folder.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The shipped content, with `levelFile` (if any) in the first level's place.
bool LoadContentWith(const fs::path& folder, const char* levelFile) {
  if (!levelFile) return LoadContent(GAME_SOURCE_ASSETS_DIR);
  fs::copy(GAME_SOURCE_ASSETS_DIR, folder, fs::copy_options::recursive);
  fs::copy_file(fs::path(GAME_SOURCE_ASSETS_DIR) / "../tests/support/data/large_levels/levels" / levelFile,
                folder / "levels/Level1.json", fs::copy_options::overwrite_existing);
  return LoadContent(folder);
}

// Every 90 frames from frame 30 the player lands `hop` world units nearer the nearest live enemy, as a teleport
// would (moved directly: the camera of these huge levels may frame the player off the screen).
void Hop(long frame, float hop) {
  LevelManager* manager = LevelManager::Instance.get();
  if (frame % 90 != 30 || !manager || !manager->Player || !manager->_levelHandler) return;
  Transform& player = manager->Player->transform();
  const Vec3 from = player.position();
  Vec3 to = from + Vec3(0, 0, hop);
  float best = 1e30f;
  if (const Transform* enemies = manager->_levelHandler->EnemyParent.get())
    for (int i = 0; i < enemies->childCount(); ++i) {
      const Transform& e = enemies->GetChild(i);
      const float d = glm::length(e.position() - from);
      if (e.gameObject().activeInHierarchy() && d < best) {
        best = d;
        to = from + (e.position() - from) * std::min(1.0f, hop / std::max(d, 1e-3f));
      }
    }
  player.SetPosition(to);
}

void BM_CrowdedFrame(benchmark::State& state) {
  static const char* const kLevelFiles[] = {nullptr, "Brutes4500.json", "Coins30000.json"};
  const auto which = static_cast<std::size_t>(state.range(0));
  Log::SetStderrEnabled(false);
  RegisterAllTypes();
  test::TempFolder folder;
  if (!LoadContentWith(folder / "assets", kLevelFiles[which])) {
    state.SkipWithError("the content does not load");
    return;
  }
  auto store = PrefStore::OpenInMemory();
  PrefsInstallScope prefs(*store);
  SavePrefs::SetLevelsProgress(which == 0 ? 29 : 0);
  SavePrefs::SetTutorPassed(1);
  World world;
  Renderer& renderer = world.GetService<Renderer>();
  renderer.settings.headless = true;
  PassiveSystem::Install(world);
  CommitPrefsEachFrame(world);
  if (!LoadFirstScene(world)) {
    state.SkipWithError("the main scene does not load");
    return;
  }
  long frame = 1;
  std::vector<double> frameMs;
  double stepMs = 0, passMs = 0;
  std::size_t draws = 0;
  auto step = [&] {
    Hop(frame++, 3.0f);
    const auto start = Clock::now();
    world.Step(1.0f / 60.0f);
    const auto stepped = Clock::now();
    if (Camera* camera = Camera::main(world)) draws = renderer.BuildPass(*camera).opaque.size();
    const auto built = Clock::now();
    stepMs += Ms(stepped - start);
    passMs += Ms(built - stepped);
    frameMs.push_back(Ms(built - start));
  };
  for (int i = 0; i < 60; ++i) step();  // past the level's start: its first frames load it
  frameMs.clear();
  stepMs = passMs = 0;
  for (auto _ : state) step();
  const auto n = static_cast<double>(std::max<std::size_t>(frameMs.size(), 1));
  std::sort(frameMs.begin(), frameMs.end());
  state.counters["step_ms"] = stepMs / n;
  state.counters["pass_ms"] = passMs / n;
  state.counters["p99_ms"] = frameMs.empty() ? 0 : frameMs[static_cast<std::size_t>(0.99 * (n - 1))];
  state.counters["draws"] = static_cast<double>(draws);
  world.Quit();
}

}  // namespace

BENCHMARK(BM_CrowdedFrame)->Arg(0)->Arg(1)->Arg(2)->Iterations(360)->Unit(benchmark::kMillisecond);

}  // namespace game
