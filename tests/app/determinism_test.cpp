// The same scene, the same scripted touches and the same frame times give the same state, frame
// for frame: nothing in the host or the game may depend on addresses, clocks or thread timing.
// And the bot's run over the first levels ends where it ended when gameplay last changed on
// purpose: a change between builds that nobody meant shows here, not only within one process.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/game_types.h"
#include "bot/level_run.h"
#include "framework/passive_system.h"
#include "platform/assets/content.h"
#include "platform/core/app_paths.h"
#include "platform/core/random.h"
#include "platform/input/scripted_input.h"
#include "platform/scene/world.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace game {
namespace {

std::uint64_t Mix(std::uint64_t h, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (h ^ bits) * 0x100000001B3ull;
}

std::uint64_t HashTree(std::uint64_t h, const GameObject& o) {
  const Transform& t = o.transform();
  const Vec3 p = t.position();
  const Quat q = t.rotation();
  for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) h = Mix(h, v);
  h = Mix(h, o.activeSelf() ? 1.0f : 0.0f);
  for (std::size_t i = 0; i < o.childCount(); ++i) h = HashTree(h, o.child(i));
  return h;
}

// Runs `scene` for `frames` fixed frames with a scripted drag and returns a hash per 60 frames.
std::vector<std::uint64_t> RunScene(const char* scene, int frames) {
  World world;
  PassiveSystem::Install(world);
  EXPECT_TRUE(LoadScene(world, scene));
  std::string error;
  auto script = ScriptedInput::Parse("10 down 270 600\n40 move 200 300\n80 up 200 300\n120 key k\n", &error);
  EXPECT_TRUE(script) << error;
  std::vector<std::uint64_t> hashes;
  for (int f = 1; f <= frames; ++f) {
    script->Feed(f, world.input);
    world.Step(1.0f / 60.0f);
    if (f % 60 == 0) {
      std::uint64_t h = 0xCBF29CE484222325ull;
      for (std::size_t i = 0; i < world.rootCount(); ++i) h = HashTree(h, world.root(i));
      hashes.push_back(h);
    }
  }
  world.Quit();
  return hashes;
}

TEST(Determinism, TwoRunsOfTheAnimationAndDemoScenesMatchFrameForFrame) {
  test::TestWorld silence;  // captures the log of both runs
  // The script presses "k": the demo's screenshot tool writes below the data folder.
  const test::TempFolder data;
  const std::filesystem::path oldData = DataFolder();
  SetDataFolder(data.path);
  RegisterAllTypes();
  ASSERT_TRUE(LoadContent(FindAssetsDir({}, GAME_SOURCE_ASSETS_DIR)));
  for (const char* scene : {"anim_demo", "demo"}) {
    const auto first = RunScene(scene, 300);
    const auto second = RunScene(scene, 300);
    EXPECT_EQ(first, second) << scene;
    ASSERT_EQ(first.size(), 5u);
    EXPECT_NE(first.front(), first.back()) << scene << ": things move, so the hash sees them";
  }
  SetDataFolder(oldData);
}

// The state_hash each of levels 1-5 ends in when the bot plays it with seed 1, as the level table
// prints it (game --headless --autoplay --levels 1-5 --seed 1). tools/update-state-hash rewrites
// these lines; the commit that changes them says why gameplay changed.
// state-hash-begin
constexpr std::uint64_t kStoredStateHashes[] = {
    0xc1ae39b626f6e9f6ull,  // level 1
    0xb526a6de25dbbf40ull,  // level 2
    0xa598b1d2d0a0e51dull,  // level 3
    0x7ab9a06be3fe02c8ull,  // level 4
    0x6788a13c7b8ef76bull,  // level 5
};
// state-hash-end

TEST(Determinism, TheBotsRunOverTheFirstLevelsEndsInTheStoredState) {
  test::TestWorld silence;  // captures the log of the run
  RegisterAllTypes();
  ASSERT_TRUE(LoadContent(FindAssetsDir({}, GAME_SOURCE_ASSETS_DIR)));
  Random::Shared().Seed(1);  // what the game's --seed 1 does
  LevelRunConfig config;
  config.firstLevel = 1;
  config.lastLevel = static_cast<int>(std::size(kStoredStateHashes));
  const std::vector<LevelResult> results = PlayLevels(config);
  ASSERT_EQ(results.size(), std::size(kStoredStateHashes));
  for (std::size_t i = 0; i < results.size(); ++i) {
    const LevelResult& r = results[i];
    if (r.stateHash != kStoredStateHashes[i])
      ADD_FAILURE() << fmt::format(
          "gameplay changed: level {} ended in state_hash {:016x} ({}, {:.1f} s, {} teleports, "
          "{} coins, {:.1f} health), the stored one is {:016x}. If on purpose, run "
          "tools/update-state-hash and say why in the commit; if not, find what changed the run "
          "(game --headless --autoplay --levels 1-5 --seed 1 prints the table).",
          r.level, r.stateHash, r.won ? "won" : "lost", r.seconds, r.teleports, r.coins, r.health,
          kStoredStateHashes[i]);
  }
}

}  // namespace
}  // namespace game
