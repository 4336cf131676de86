// Textures from image files: loaded on first use by the materials and sprites that name them, one
// clear error for a missing or unreadable file (the plain colour draws instead), and the game's UI
// atlas drawn through the GPU: a textured material, a nine-slice panel and an icon.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/image_codec.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/offscreen_gl.h"  // tests/
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_widgets.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// A folder "texture_cases" inside `root` with a 2 x 2 PNG ("check.png"), a JPEG of the same
// ("check.jpg") and a file that is no picture ("broken.png").
fs::path WriteTextureFolder(const test::TempFolder& root) {
  const fs::path dir = root.Folder("texture_cases");
  RgbImage check;
  check.Resize(2, 2);
  check.At(0, 0)[0] = 255;
  check.At(1, 1)[2] = 255;
  const std::vector<std::uint8_t> png = EncodePng(check), jpg = EncodeJpeg(check);
  std::ofstream(dir / "check.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  std::ofstream(dir / "check.jpg", std::ios::binary).write(reinterpret_cast<const char*>(jpg.data()), jpg.size());
  std::ofstream(dir / "broken.png") << "not a picture";
  return dir;
}

TEST(Textures, LoadOnFirstUseAndReportABadFileOnce) {
  const test::TempFolder root;
  const fs::path dir = WriteTextureFolder(root);
  LogCapture log;
  test::TestWorld t;
  Renderer& r = t.world.GetService<Renderer>();
  r.SetTextureFolder(dir);
  EXPECT_FALSE(r.HasTexture("check.png"));
  r.UseTexture("check.png", "material", "Tiles");
  r.UseTexture("check.jpg", "sprite", "Tiles");
  EXPECT_TRUE(r.HasTexture("check.png"));
  EXPECT_TRUE(r.HasTexture("check.jpg"));
  EXPECT_EQ(r.UseTexture("", "material", "Plain"), 0u);

  struct Case {
    const char* file;
    const char* why;
  };
  for (const Case& c : {Case{"missing.png", "no such file; drawing its plain colour"},
                        Case{"broken.png", "not a readable PNG or JPEG picture ("}}) {
    SCOPED_TRACE(c.file);
    log.Clear();
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(r.UseTexture(c.file, "sprite", "Panel"), 0u);
    EXPECT_FALSE(r.HasTexture(c.file));
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "one error, not one a frame";
    EXPECT_TRUE(log.Contains(fmt::format("Texture texture_cases/{} of sprite \"Panel\": {}", c.file, c.why)));
  }
}

// The app hands the renderer its texture folder; a renderer given none says so for the texture asked
// for, once, and draws the plain colour.
TEST(Textures, ARendererGivenNoFolderSaysSoOnce) {
  LogCapture log;
  test::TestWorld t;
  Renderer& r = t.world.GetService<Renderer>();
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(r.UseTexture("ui_atlas.png", "sprite", "Panel"), 0u);
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "Texture ui_atlas.png of sprite \"Panel\": no texture folder was given to the renderer; drawing "
                      "its plain colour"),
            1);
}

// A material that names a texture resolves it while the camera's pass is built, headless too.
TEST(Textures, MaterialsResolveTheirTextureWhenDrawn) {
  const test::TempFolder root;
  const fs::path dir = WriteTextureFolder(root);
  LogCapture log;
  test::TestWorld t;
  Renderer& r = t.world.GetService<Renderer>();
  r.SetTextureFolder(dir);
  static Mesh box = [] {
    Mesh m;
    for (Vec3 p : {Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}) m.vertices.push_back({p});
    m.indices = {0, 1, 2};
    m.Changed();
    return m;
  }();
  Material tiles, lost;
  tiles.name = "Tiles";
  tiles.texture = "check.png";
  lost.name = "Lost";
  lost.texture = "lost.png";
  GameObject& cam = t.world.CreateGameObject("Camera");
  cam.transform().SetPosition({0, 0, -5});
  Camera& camera = cam.AddComponent<Camera>();
  for (Material* m : {&tiles, &lost}) {
    GameObject& o = t.world.CreateGameObject(m->name);
    o.AddComponent<MeshFilter>().sharedMesh = AssetRef<Mesh>(&box, "box");
    o.AddComponent<MeshRenderer>().sharedMaterial = AssetRef<Material>(m, m->name);
  }
  for (int i = 0; i < 2; ++i) EXPECT_EQ(r.BuildPass(camera).opaque.size(), 2u);
  EXPECT_TRUE(r.HasTexture("check.png"));
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("lost.png of material \"Lost\": no such file"));
}

// The atlas that tools/make_ui_atlas.py draws: 32 x 16, a nine-slice panel left, a coin right.
constexpr std::uint8_t kBorder[3] = {30, 40, 90};
constexpr std::uint8_t kMiddle[3] = {200, 210, 240};
constexpr std::uint8_t kGold[3] = {250, 200, 40};

using TexturedDrawing = test::OffscreenGl;

::testing::AssertionResult PixelIs(const RgbImage& image, int x, int y, const std::uint8_t (&rgb)[3]) {
  const std::uint8_t* p = image.At(x, y);
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(p[c]) - int(rgb[c])) > 4)
      return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << "," << int(p[1])
                                           << "," << int(p[2]) << ", expected " << int(rgb[0]) << "," << int(rgb[1])
                                           << "," << int(rgb[2]);
  return ::testing::AssertionSuccess();
}

// An unlit quad filling the view, textured with the whole atlas.
TEST_F(TexturedDrawing, MaterialTextureFromTheAssetsFolder) {
  Open(64, 32);
  LoadContent(GAME_SOURCE_ASSETS_DIR, assets);
  renderer().SetTextureFolder(assets.directory() / "textures");
  static Mesh quad = [] {
    Mesh m;
    // Texture rows count from the top: the top edge has v = 0.
    m.vertices.push_back({{-2, -1, 0}, {0, 0, -1}, {0, 1}});
    m.vertices.push_back({{2, -1, 0}, {0, 0, -1}, {1, 1}});
    m.vertices.push_back({{2, 1, 0}, {0, 0, -1}, {1, 0}});
    m.vertices.push_back({{-2, 1, 0}, {0, 0, -1}, {0, 0}});
    m.indices = {0, 1, 2, 0, 2, 3};
    m.Changed();
    return m;
  }();
  static Material atlas = [] {
    Material m;
    m.name = "Atlas";
    m.kind = MaterialKind::Unlit;
    m.texture = "ui_atlas.png";
    return m;
  }();
  GameObject& cam = scene().CreateGameObject("Camera");
  cam.transform().SetPosition({0, 0, -1});
  Camera& camera = cam.AddComponent<Camera>();
  camera.fieldOfView = 90;  // the view spans y -1..1 at the quad's distance, x -2..2 at 2:1
  GameObject& q = scene().CreateGameObject("Quad");
  q.AddComponent<MeshFilter>().sharedMesh = AssetRef<Mesh>(&quad, "quad");
  q.AddComponent<MeshRenderer>().sharedMaterial = AssetRef<Material>(&atlas, "Atlas");
  LogCapture log;
  scene().Step(1.0f / 60);
  RgbImage shot;
  renderer().ReadScreen(shot);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_TRUE(PixelIs(shot, 16, 16, kMiddle));  // the panel's middle, texel (8, 8)
  EXPECT_TRUE(PixelIs(shot, 1, 16, kBorder));   // its left border
  EXPECT_TRUE(PixelIs(shot, 48, 16, kGold));    // the coin's centre
}

// The Panel sprite stretched to 160 x 80 keeps 4-pixel borders; IconCoin shows the coin; a sprite
// whose file is missing draws the image's plain colour and says so once.
TEST_F(TexturedDrawing, UiSpritesFromTheAtlas) {
  Open(270, 480);
  LoadContent(GAME_SOURCE_ASSETS_DIR, assets);
  renderer().SetTextureFolder(assets.directory() / "textures");
  Canvas& canvas = scene().CreateGameObject("Canvas").AddComponent<Canvas>();
  canvas.referenceResolution = {270, 480};  // one reference pixel per screen pixel
  auto widget = [&](const char* name, Vec2 position, Vec2 size, Sprite* sprite, Rgba color) {
    GameObject& o = scene().CreateGameObject(name, &canvas.transform());
    UiRect& r = o.AddComponent<UiRect>();
    r.anchorMin = r.anchorMax = r.pivot = Vec2(0, 0);
    r.anchoredPosition = position;
    r.sizeDelta = size;
    Image& image = o.AddComponent<Image>();
    image.sprite = AssetRef<Sprite>(sprite, name);
    image.color = color;
  };
  Sprite* panel = assets.Find<Sprite>("sprite", "Panel");
  Sprite* coin = assets.Find<Sprite>("sprite", "IconCoin");
  ASSERT_TRUE(panel && coin);
  Sprite broken;
  broken.name = "Broken";
  broken.texture = "no_such_atlas.png";
  widget("Panel", {20, 20}, {160, 80}, panel, {1, 1, 1, 1});
  widget("Coin", {200, 20}, {32, 32}, coin, {1, 1, 1, 1});
  widget("Broken", {20, 200}, {40, 40}, &broken, {1, 0, 0, 1});
  LogCapture log;
  for (int frame = 0; frame < 2; ++frame) scene().Step(1.0f / 60);
  RgbImage shot;
  renderer().ReadScreen(shot);
  // The panel spans x 20..180 and, from the top, y 380..460.
  EXPECT_TRUE(PixelIs(shot, 22, 458, kBorder));   // bottom-left corner
  EXPECT_TRUE(PixelIs(shot, 177, 382, kBorder));  // top-right corner
  EXPECT_TRUE(PixelIs(shot, 100, 382, kBorder));  // top edge
  // 20 pixels in: still the border if the picture were stretched whole (40 pixels of border).
  EXPECT_TRUE(PixelIs(shot, 40, 420, kMiddle));
  EXPECT_TRUE(PixelIs(shot, 100, 440, kMiddle));
  EXPECT_TRUE(PixelIs(shot, 216, 444, kGold));  // the coin's centre (x 200..232, y 428..460)
  const std::uint8_t red[3] = {255, 0, 0};
  EXPECT_TRUE(PixelIs(shot, 40, 260, red));  // y 240..280 from the top
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("no_such_atlas.png of sprite \"Broken\": no such file"));
}

}  // namespace
}  // namespace game
