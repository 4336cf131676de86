#pragma once
// OffscreenGl: a world with a GPU, through SDL's offscreen driver (no display needed), and the
// golden-image comparison of the rendering tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/app/game_window.h"
#include "platform/assets/assets.h"
#include "platform/assets/content.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/image_codec.h"
#include "platform/render/render_types.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui_types.h"
#include "support/test_world.h"

namespace game::test {

class OffscreenGl : public ::testing::Test {
 protected:
  // Opens a width x height off-screen surface and gives the world's renderer its GL back end.
  void Open(int width, int height) {
    WindowConfig config;
    config.offscreen = true;
    config.width = width;
    config.height = height;
    std::string error;
    ASSERT_TRUE(window.Open(config, error)) << error;
    AttachGl(width, height);
  }
  // Replaces the world by a fresh one drawing through a new GL back end on the open surface.
  void NewWorld(int width, int height) {
    world.reset();  // its GL objects go first, while the context is current
    world = std::make_unique<TestWorld>();
    AttachGl(width, height);
  }
  // Gives the world's renderer a GL back end drawing width x height.
  void AttachGl(int width, int height) {
    std::string error;
    auto backend = CreateGlBackend(error);
    ASSERT_TRUE(backend) << error;
    renderer().AttachBackend(std::move(backend));
    renderer().SetScreenSize(width, height);
  }
  // Loads the content of the source tree and the scene `name` into the world.
  void LoadTestScene(const std::string& name) {
    RegisterRenderTypes();
    RegisterUiTypes();
    // Other parts of the content may need types these tests do not register; the scene must load.
    LoadContent(GAME_SOURCE_ASSETS_DIR, assets);
    renderer().SetTextureFolder(std::filesystem::path(GAME_SOURCE_ASSETS_DIR) / "textures");
    ASSERT_TRUE(LoadScene(scene(), name, assets));
  }
  void TearDown() override {
    world.reset();  // GL objects go while the context is current
  }
  Renderer& renderer() { return world->world.GetService<Renderer>(); }
  World& scene() { return world->world; }

  Assets assets;  // outlives the world, whose renderers point at its meshes
  std::unique_ptr<TestWorld> world = std::make_unique<TestWorld>();
  GameWindow window;
};

struct ImageDifference {
  int differing = 0;   // pixels with a channel off by more than the tolerance
  int maxChannel = 0;  // largest channel difference
};

// Compares two pictures of the same size; writes a diff picture (differing pixels red on a faded
// copy of `expected`) to `diffPath` when any pixel is beyond `tolerance` (an empty path writes none,
// for comparisons that expect a difference).
inline ImageDifference CompareImages(const RgbImage& expected, const RgbImage& actual, int tolerance,
                                     const std::string& diffPath) {
  ImageDifference d;
  RgbImage diff;
  diff.Resize(expected.width, expected.height);
  for (std::size_t i = 0; i + 2 < expected.pixels.size(); i += 3) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(expected.pixels[i + c]) - int(actual.pixels[i + c])));
    d.maxChannel = std::max(d.maxChannel, worst);
    const bool off = worst > tolerance;
    d.differing += off;
    for (int c = 0; c < 3; ++c)
      diff.pixels[i + c] = off ? (c == 0 ? 255 : 0) : static_cast<std::uint8_t>(expected.pixels[i + c] / 4);
  }
  if (d.differing > 0 && !diffPath.empty()) WritePng(diffPath, diff);
  return d;
}

// Compares `actual` with the golden picture tests/support/data/golden/<name>.png. With the
// environment variable GAME_UPDATE_GOLDEN=1 it rewrites the golden picture instead. Only a failed
// comparison writes files: <name>.actual.png and <name>.diff.png in the build folder, kept for
// whoever looks into the failure (one name per golden picture, so no two tests share a file).
inline void ExpectMatchesGolden(const RgbImage& actual, const std::string& name, int tolerance = 10,
                                double allowedFraction = 0.002) {
  const std::string golden = std::string(GAME_TEST_DATA_DIR) + "/golden/" + name + ".png";
  const std::string actualPath = std::string(GAME_BINARY_DIR) + "/" + name + ".actual.png";
  const std::string diffPath = std::string(GAME_BINARY_DIR) + "/" + name + ".diff.png";
  if (const char* update = std::getenv("GAME_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    ASSERT_TRUE(WritePng(golden, actual));
    return;
  }
  RgbImage expected;
  if (!ReadImage(golden, expected)) {
    WritePng(actualPath, actual);
    FAIL() << "no golden picture " << golden << "; this run's picture is " << actualPath
           << " (GAME_UPDATE_GOLDEN=1 writes it)";
  }
  ASSERT_EQ(expected.width, actual.width);
  ASSERT_EQ(expected.height, actual.height);
  const ImageDifference d = CompareImages(expected, actual, tolerance, diffPath);
  const double fraction = static_cast<double>(d.differing) / (static_cast<double>(actual.width) * actual.height);
  if (fraction > allowedFraction) WritePng(actualPath, actual);
  EXPECT_LE(fraction, allowedFraction) << d.differing << " pixels differ by more than " << tolerance
                                       << " (largest " << d.maxChannel << "); see " << diffPath << " and " << actualPath;
}

}  // namespace game::test
