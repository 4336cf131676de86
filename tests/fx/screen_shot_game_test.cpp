// The screenshot tool in the running game: a scripted "k" in the demo scene writes a PPM of what
// the camera sees.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_folder.h"

namespace {
namespace fs = std::filesystem;

TEST(ScreenShotInGame, ScriptedKeyKWritesAPpmOfTheDemo) {
  const game::test::TempFolder tmp;
  const fs::path dir = tmp.path;
  std::ofstream(dir / "input.txt") << "# press k in frame 20\n20 key k\n";
  const std::string command = std::string(GAME_BINARY_DIR) + "/game --offscreen --scene demo --frames 30 --input " +
                              (dir / "input.txt").string() + " --data-dir " + (dir / "data").string() + " 2> " +
                              (dir / "game.log").string();
  ASSERT_EQ(std::system(command.c_str()), 0) << "see " << (dir / "game.log");
  std::ifstream f(dir / "data" / "screenshots" / "screen_540x960_0.ppm", std::ios::binary);
  const std::string ppm{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  const std::string header = "P6\n540 960\n255\n";
  ASSERT_EQ(ppm.size(), header.size() + 540u * 960u * 3u);
  EXPECT_EQ(ppm.substr(0, header.size()), header);
  // A real picture, not a blank buffer: the lit floor, the walls and the character differ.
  int darkest = 255, brightest = 0;
  for (std::size_t i = header.size(); i < ppm.size(); i += 997) {
    const int v = static_cast<unsigned char>(ppm[i]);
    darkest = std::min(darkest, v);
    brightest = std::max(brightest, v);
  }
  EXPECT_GT(brightest - darkest, 60);
}

}  // namespace
