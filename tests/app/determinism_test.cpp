// The same scene, the same scripted touches and the same frame times give the same state, frame
// for frame: nothing in the host or the game may depend on addresses, clocks or thread timing.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/game_types.h"
#include "framework/passive_system.h"
#include "platform/assets/content.h"
#include "platform/core/app_paths.h"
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

}  // namespace
}  // namespace game
