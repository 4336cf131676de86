/*
 * Draws levels from straight above into one tiled image and writes it as a PNG. WriteLevelSheet
 * takes the level list and teleport range that ReadPlayedGame finds in the first scene, opens an
 * off-screen window with a GL back end, and gives a temporary World to RenderLevelSheet. The tiles
 * share one camera, one light and one render target: each level is copied, stripped to its meshes,
 * framed, rendered, read back and destroyed before the next. Rings, dots and text are then painted
 * on the CPU image.
 */
#include "level/level_sheet.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "combat/ability_attack_melee.h"
#include "combat/character.h"
#include "level/escape_level.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "platform/app/game_window.h"
#include "platform/assets/assets.h"
#include "platform/assets/hierarchy_loader.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/image_codec.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/ui/font.h"
#include "teleport/money.h"
#include "teleport/teleport_ability.h"

namespace game {
namespace {

constexpr float kFieldOfView = 24;  // degrees: high and narrow, close to a plan view
constexpr float kMargin = 1.06f;    // room around the level's outline
constexpr std::uint8_t kBackground[3] = {38, 44, 56};
constexpr std::uint8_t kLabelBand[3] = {24, 28, 36};

// The parts of a level that draw; game behaviours are left out, so a level is drawn without the
// managers its behaviours expect.
bool IsVisual(const Component& c) {
  // The match is by registered type name, so a new kind of drawing component must be added here or
  // it disappears from the sheet.
  const std::string& type = c.type().name;
  return type == "MeshFilter" || type == "MeshRenderer" || type == "SkinnedMeshRenderer";
}

void StripToVisuals(GameObject& object) {
  // The body runs from the last index down to 1, so component 0 is never tested or destroyed; with
  // three components it visits 2, then 1. Going down keeps the indices still to come valid if a
  // removal shortens the list.
  for (std::size_t i = object.componentCount(); i-- > 1;)
    if (!IsVisual(object.componentAt(i))) Destroy(object.componentAt(i));
  for (std::size_t i = 0; i < object.childCount(); ++i) StripToVisuals(object.child(i));
}

// An axis-aligned box that starts inside out, so the first Add sets both corners to that point.
// Add moves all axes together, which is why empty() can test x alone.
struct Bounds {
  Vec3 min{std::numeric_limits<float>::max()};
  Vec3 max{std::numeric_limits<float>::lowest()};
  bool empty() const { return min.x > max.x; }
  void Add(Vec3 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
};

// The world-space box around every drawn mesh of the active objects below `o`.
void AddVisualBounds(const GameObject& o, Bounds& bounds) {
  // Returning here skips the children too, since an inactive parent hides its whole subtree.
  if (!o.activeSelf()) return;
  if (const auto* filter = o.GetComponent<MeshFilter>(); filter && filter->sharedMesh) {
    const Mesh& mesh = *filter->sharedMesh;
    const Mat4& m = o.transform().localToWorldMatrix();
    // Bits 0, 1 and 2 of `corner` pick the max or min of x, y and z: corner 5 (binary 101) is max
    // x, min y, max z. All eight are transformed because, once the mesh is rotated, any of them
    // may be the outermost.
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 local{corner & 1 ? mesh.boundsMax.x : mesh.boundsMin.x,
                       corner & 2 ? mesh.boundsMax.y : mesh.boundsMin.y,
                       corner & 4 ? mesh.boundsMax.z : mesh.boundsMin.z};
      bounds.Add(Vec3(m * glm::vec4(local, 1)));
    }
  }
  for (std::size_t i = 0; i < o.childCount(); ++i) AddVisualBounds(o.child(i), bounds);
}

// Clips to the image, so a rectangle may hang over an edge: x0 = -5 with w = 10 paints columns 0
// to 4.
void Fill(RgbImage& image, int x0, int y0, int w, int h, const std::uint8_t colour[3]) {
  for (int y = std::max(0, y0); y < std::min(image.height, y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(image.width, x0 + w); ++x) std::copy(colour, colour + 3, image.At(x, y));
}

// Mixes the colour into one pixel and ignores pixels outside the image, so callers need no
// clipping. Alpha is capped at 1 because the circle formula exceeds it inside the shape; a channel
// of 100 blended toward 200 at 0.25 becomes 125.
void Blend(RgbImage& image, int x, int y, const std::uint8_t colour[3], float alpha) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height || alpha <= 0) return;
  std::uint8_t* p = image.At(x, y);
  for (int c = 0; c < 3; ++c)
    p[c] = static_cast<std::uint8_t>(std::lround(p[c] + (colour[c] - p[c]) * std::min(alpha, 1.0f)));
}

// A disc (filled when `thickness` is 0) or a ring, with soft edges, centred at pixel (cx, cy).
void DrawCircle(RgbImage& image, float cx, float cy, float radius, float thickness, const std::uint8_t colour[3]) {
  const int r = static_cast<int>(radius + 2);
  for (int y = static_cast<int>(cy) - r; y <= static_cast<int>(cy) + r; ++y)
    for (int x = static_cast<int>(cx) - r; x <= static_cast<int>(cx) + r; ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      // Coverage falls from 1 to 0 over one pixel at each edge. A disc of radius 6 is solid up to
      // distance 5.5 and gone at 6.5; a ring of thickness 2.5 is solid within 0.75 of its radius
      // and gone at 1.75.
      const float alpha = thickness <= 0 ? radius - d + 0.5f : thickness * 0.5f - std::abs(d - radius) + 0.5f;
      Blend(image, x, y, colour, alpha);
    }
}

// Text from the UI font's atlas, baseline at (x, y) in pixels.
void DrawText(RgbImage& image, const Font& font, std::string_view text, float x, float y, float pixelHeight,
              const std::uint8_t colour[3]) {
  std::vector<GlyphQuad> quads;
  font.Layout(text, Vec2(x, y), pixelHeight, quads);
  const auto& atlas = font.atlasGreyAlpha();
  for (const GlyphQuad& q : quads) {
    for (int py = static_cast<int>(std::floor(q.min.y)); py < static_cast<int>(std::ceil(q.max.y)); ++py)
      for (int px = static_cast<int>(std::floor(q.min.x)); px < static_cast<int>(std::ceil(q.max.x)); ++px) {
        // Maps the pixel's centre linearly from the quad to the atlas: in a quad from x = 10 to
        // 20, pixel 12 has its centre at 12.5, a quarter of the way across uvMin to uvMax.
        const float u = q.uvMin.x + (px + 0.5f - q.min.x) / (q.max.x - q.min.x) * (q.uvMax.x - q.uvMin.x);
        const float v = q.uvMin.y + (py + 0.5f - q.min.y) / (q.max.y - q.min.y) * (q.uvMax.y - q.uvMin.y);
        const int ax = std::clamp(static_cast<int>(u * Font::kAtlasSize), 0, Font::kAtlasSize - 1);
        const int ay = std::clamp(static_cast<int>(v * Font::kAtlasSize), 0, Font::kAtlasSize - 1);
        // The atlas holds two bytes per texel, grey then alpha; the + 1 takes the alpha, which
        // serves as the glyph's coverage.
        Blend(image, px, py, colour, atlas[(static_cast<std::size_t>(ay) * Font::kAtlasSize + ax) * 2 + 1] / 255.0f);
      }
  }
}

// Places `camera` straight above the level so that `bounds` fills the picture.
void FrameLevel(Camera& camera, const Bounds& bounds, float aspect) {
  const Vec3 centre = (bounds.min + bounds.max) * 0.5f;
  const Vec3 size = bounds.max - bounds.min;
  // Depth (z) runs up the picture and width (x) across it, so the width is divided by the aspect
  // to compare the two. For a 20 by 20 level at 270 by 400 (aspect 0.675), the halves are 10 and
  // 14.8; the width wins and the margin makes it 15.7.
  const float halfHeight = std::max(size.z * 0.5f, size.x * 0.5f / aspect) * kMargin;
  // Half the visible height equals the distance times the tangent of half the field of view, so
  // 15.7 at 12 degrees puts the camera about 74 units up.
  const float height = halfHeight / std::tan(glm::radians(kFieldOfView * 0.5f));
  camera.fieldOfView = kFieldOfView;
  // The camera's height counts from the bottom of the box, so height - size.y is the distance to
  // its top. The planes leave 20 units above and below the box, and a narrow range keeps depth
  // precision; 0.3 keeps the near plane positive for small or tall levels.
  camera.nearClipPlane = std::max(0.3f, height - size.y - 20);
  camera.farClipPlane = height + 20;
  camera.transform().SetPositionAndRotation(Vec3(centre.x, bounds.min.y + height, centre.z), math::Euler(90, 0, 0));
}

// The view of one level, drawn into `picture` (kTileWidth x kPictureHeight).
void DrawLevel(World& world, const GameObject& level, Camera& camera, RenderTexture& target, float teleportRange,
               RgbImage& picture) {
  // The template stays untouched: the changes go to a detached copy, which joins the world only
  // after its behaviours have been stripped.
  auto copy = GameObject::CreateDetached(level.name());
  World::CopyDetachedInto(level, *copy);
  // The exit waits for the last kill in play; here it shows where it is.
  const Level* plan = copy->GetComponent<Level>();
  if (plan && plan->Escape) plan->Escape->gameObject().SetActive(true);
  // Taken by value before StripToVisuals, which destroys the Level that `plan` points to. A level
  // without a start point uses the origin.
  const Vec3 startAt = plan && plan->StartPoint ? plan->StartPoint->position() : Vec3(0, 0, 0);
  StripToVisuals(*copy);
  Bounds bounds;
  AddVisualBounds(*copy, bounds);
  // These two opposite corners enclose the teleport ring, so it fits in the picture even when it
  // reaches past the level. They also give a level without meshes a valid box to frame.
  bounds.Add(startAt + Vec3(teleportRange, 0, teleportRange));
  bounds.Add(startAt - Vec3(teleportRange, 0, teleportRange));
  GameObject& root = world.Adopt(std::move(copy));
  FrameLevel(camera, bounds, static_cast<float>(target.width()) / static_cast<float>(target.height()));
  camera.Render();
  target.ReadPixels(picture);
  // The start point and the reach of the first teleport, drawn on top.
  const Vec3 at = camera.WorldToScreenPoint(startAt);
  // The ring's radius in pixels is the screen distance between the start and a point one teleport
  // range along x. One direction is enough because the camera looks straight down, which gives the
  // same scale all round at that height.
  const Vec3 edge = camera.WorldToScreenPoint(startAt + Vec3(teleportRange, 0, 0));
  const std::uint8_t green[3] = {80, 230, 120};
  DrawCircle(picture, at.x, at.y, std::abs(edge.x - at.x), 2.5f, green);
  DrawCircle(picture, at.x, at.y, 6, 0, green);
  // Without the step that follows, this copy would still be in the world when the next tile is
  // rendered.
  Destroy(root);
  world.Step(0);  // the copy goes at the end of this frame
}

// The tile of a level that failed to load: no picture, its number and a red "failed to load".
LevelSheetTile BrokenTile(RgbImage& image, const Font& font, int i, int columns) {
  LevelSheetTile tile;
  tile.label = fmt::format("{}   failed to load", i + 1);
  // Tiles fill row by row: with 6 columns, index 8 goes to column 2 of row 1, at x = 540 and y =
  // 464.
  tile.x = (i % columns) * LevelSheet::kTileWidth;
  tile.y = (i / columns) * (LevelSheet::kPictureHeight + LevelSheet::kLabelHeight);
  tile.pictureHeight = LevelSheet::kPictureHeight;
  tile.labelHeight = LevelSheet::kLabelHeight;
  const std::uint8_t white[3] = {240, 240, 240}, red[3] = {235, 80, 70};
  Fill(image, tile.x, tile.y + tile.pictureHeight, LevelSheet::kTileWidth, tile.labelHeight, kLabelBand);
  DrawText(image, font, fmt::format("{}", i + 1), tile.x + 10, tile.y + tile.pictureHeight + 44, 40, white);
  DrawText(image, font, "failed to load", tile.x + 70, tile.y + tile.pictureHeight + 40, 24, red);
  DrawText(image, font, "failed to load", tile.x + 60, tile.y + tile.pictureHeight / 2, 28, red);
  Fill(image, tile.x + LevelSheet::kTileWidth - 1, tile.y, 1, tile.pictureHeight + tile.labelHeight, kLabelBand);
  return tile;
}

}  // namespace

// A level with no Level component or no EnemyParent reports zero enemies.
LevelFacts ReadLevelFacts(const GameObject& level) {
  LevelFacts facts;
  if (const Level* plan = level.GetComponent<Level>(); plan && plan->EnemyParent)
    facts.enemies = static_cast<int>(plan->EnemyParent->childCount());
  facts.coins = static_cast<int>(level.GetComponentsInChildren<Money>(true).size());
  return facts;
}

// Walks both names in step, comparing whole digit runs by value and other characters one by one.
// Names that differ only in leading zeros, such as "Level02" and "Level2", are equal here: neither
// is less.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      const std::string_view na = std::string_view(a).substr(i, ei - i), nb = std::string_view(b).substr(j, ej - j);
      // For a run of zeros find_first_not_of returns npos, which min turns into the run's length,
      // so "0" and "00" both become empty and compare equal.
      const auto strip = [](std::string_view s) { return s.substr(std::min(s.find_first_not_of('0'), s.size())); };
      const std::string_view sa = strip(na), sb = strip(nb);
      // With leading zeros gone, the longer run is the larger number, and runs of equal length
      // order as text. No conversion to an integer takes place, so a long run cannot overflow.
      if (sa.size() != sb.size()) return sa.size() < sb.size();
      if (sa != sb) return sa < sb;
      // The runs may differ in length ("02" and "2"), so each index jumps to its own end.
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // One name has run out; the one with less left comes first, so "Level" precedes "Level2".
  return a.size() - i < b.size() - j;
}

std::vector<AssetRef<GameObject>> LevelsInOrder(const Assets& assets) {
  std::vector<AssetRef<GameObject>> levels;
  for (const AssetRef<GameObject>& asset : assets.FindAll<GameObject>())
    if (assets.ReferenceOf(asset.get()).starts_with("level:")) levels.push_back(asset);
  std::sort(levels.begin(), levels.end(), [](const auto& a, const auto& b) { return NaturalLess(a.name(), b.name()); });
  return levels;
}

PlayedGame ReadPlayedGame(Assets& assets) {
  PlayedGame game;
  // Default-built components supply the ranges, so a scene without a manager, a player or these
  // abilities still yields the class defaults.
  game.teleportRange = TeleportAbility().RadiusRange;
  game.swordRange = AbilityAttackMelee()._range;
  const std::string shown = "scenes/" + ProjectSettings::Get().firstScene + ".json";
  ContentErrors errors;  // a broken scene is the content check's to report
  auto doc = ReadJsonFile(assets.directory() / shown, shown, errors);
  AssetLoadContext context(assets, errors, shown);
  auto objects = doc ? LoadSceneObjects(*doc, context) : std::nullopt;
  // Points into `objects`, so it is good only while they live. The scene is read as loaded data
  // and not put into a world.
  const LevelManager* manager = nullptr;
  for (std::size_t i = 0; objects && i < objects->size() && !manager; ++i)
    manager = (*objects)[i]->GetComponentInChildren<LevelManager>(true);
  if (!manager) {
    game.levels = LevelsInOrder(assets);
    return game;
  }
  game.listed = true;
  for (const Ref<Level>& level : manager->Levels) {
    if (!level) {
      // The empty handle keeps later levels at their index in the manager's list, and so at their
      // number on the sheet.
      game.levels.emplace_back();
      continue;
    }
    GameObject& root = level->gameObject();
    const std::string reference = assets.ReferenceOf(&root);
    // Drops the kind prefix: "level:Level3" gives "Level3". Without a colon, npos + 1 wraps to 0
    // and the whole reference stays.
    game.levels.emplace_back(&root, reference.substr(reference.find(':') + 1));
  }
  // A scene that is not running has no abilities collected yet: the component itself.
  if (manager->Player) {
    if (const auto* teleport = manager->Player->gameObject().GetComponent<TeleportAbility>())
      game.teleportRange = teleport->RadiusRange;
    if (const auto* sword = manager->Player->gameObject().GetComponent<AbilityAttackMelee>())
      game.swordRange = sword->_range;
  }
  return game;
}

void RenderLevelSheet(World& world, const std::vector<AssetRef<GameObject>>& levels, const Font& font,
                      float teleportRange, LevelSheet& out, const std::vector<std::string>& numbers) {
  constexpr int kTileHeight = LevelSheet::kPictureHeight + LevelSheet::kLabelHeight;
  const int count = static_cast<int>(levels.size());
  // Fewer levels than kColumns make a narrower sheet, and the lower bound of 1 prevents a division
  // by zero for an empty list. Rows round up: 14 levels in 6 columns need (14 + 5) / 6 = 3.
  const int columns = std::max(1, std::min(LevelSheet::kColumns, count));
  const int rows = std::max(1, (count + columns - 1) / columns);
  out.image.Resize(columns * LevelSheet::kTileWidth, rows * kTileHeight);
  Fill(out.image, 0, 0, out.image.width, out.image.height, kBackground);
  out.tiles.clear();

  GameObject& sun = world.CreateGameObject("SheetSun");
  sun.transform().SetRotation(math::Euler(55, -30, 0));
  sun.AddComponent<Light>().shadows = false;
  GameObject& eye = world.CreateGameObject("SheetCamera");
  Camera& camera = eye.AddComponent<Camera>();
  camera.backgroundColor = Rgba{kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1};
  RenderTexture target(world, LevelSheet::kTileWidth, LevelSheet::kPictureHeight);
  camera.SetTargetTexture(&target);

  RgbImage picture;
  for (int i = 0; i < count; ++i) {
    if (!levels[i]) {
      out.tiles.push_back(BrokenTile(out.image, font, i, columns));
      continue;
    }
    LevelSheetTile tile;
    tile.level = levels[i].name();
    tile.facts = ReadLevelFacts(*levels[i]);
    // `numbers` may be shorter than `levels`; the tiles past its end fall back to their position,
    // counted from 1.
    const std::string number = i < static_cast<int>(numbers.size()) ? numbers[i] : fmt::format("{}", i + 1);
    tile.label =
        fmt::format("{}   {} {}   {} {}", number, tile.facts.enemies, tile.facts.enemies == 1 ? "enemy" : "enemies",
                    tile.facts.coins, tile.facts.coins == 1 ? "coin" : "coins");
    tile.x = (i % columns) * LevelSheet::kTileWidth;
    tile.y = (i / columns) * kTileHeight;
    tile.pictureHeight = LevelSheet::kPictureHeight;
    tile.labelHeight = LevelSheet::kLabelHeight;
    DrawLevel(world, *levels[i], camera, target, teleportRange, picture);
    // Copied row by row, three bytes per pixel, because a row of the sheet spans all columns.
    for (int y = 0; y < picture.height; ++y)
      std::copy(picture.At(0, y), picture.At(0, y) + picture.width * 3, out.image.At(tile.x, tile.y + y));
    Fill(out.image, tile.x, tile.y + tile.pictureHeight, LevelSheet::kTileWidth, tile.labelHeight, kLabelBand);
    const std::uint8_t white[3] = {240, 240, 240}, grey[3] = {170, 180, 195};
    // Text width grows with its size, so a number 160 pixels wide at size 40 is drawn at 40 * 110
    // / 160 = 27.5 to fit 110 pixels; shorter ones keep 40. The max avoids dividing by zero for an
    // empty text.
    const float numberSize = std::min(40.0f, 40.0f * 110 / std::max(1.0f, font.Measure(number, 40)));
    DrawText(out.image, font, number, tile.x + 10, tile.y + tile.pictureHeight + 44, numberSize, white);
    const std::string counts =
        fmt::format("{} {}  {} {}", tile.facts.enemies, tile.facts.enemies == 1 ? "enemy" : "enemies", tile.facts.coins,
                    tile.facts.coins == 1 ? "coin" : "coins");
    // The counts take the room right of the number, shrunk to fit it.
    const float left = 20 + std::max(50.0f, font.Measure(number, numberSize));
    const float room = LevelSheet::kTileWidth - left - 10;
    // Beside a short number `left` is 70 and `room` 190, so counts that measure 240 pixels at size
    // 24 shrink to 19.
    const float size = std::min(24.0f, 24.0f * room / std::max(1.0f, font.Measure(counts, 24)));
    DrawText(out.image, font, counts, tile.x + left, tile.y + tile.pictureHeight + 40, size, grey);
    // A thin seam between tiles.
    Fill(out.image, tile.x + LevelSheet::kTileWidth - 1, tile.y, 1, kTileHeight, kLabelBand);
    out.tiles.push_back(std::move(tile));
  }
  // `target` is a local that ends with this function, so the camera lets go of it first. The step
  // then carries out both Destroy calls, leaving no light or camera behind in the caller's world.
  camera.SetTargetTexture(nullptr);
  Destroy(eye);
  Destroy(sun);
  world.Step(0);
}

int WriteLevelSheet(const std::string& path, Assets& assets) {
  const PlayedGame game = ReadPlayedGame(assets);
  if (game.levels.empty()) {
    std::fprintf(stderr, "game: no levels in %s\n", (assets.directory() / "levels").string().c_str());
    return 1;
  }
  // The empty list of numbers makes the tiles count from 1.
  return WriteLevelSheet(path, assets, game.levels, {}, game.teleportRange);
}

int WriteLevelSheet(const std::string& path, Assets& assets, const std::vector<AssetRef<GameObject>>& levels,
                    const std::vector<std::string>& numbers, float teleportRange) {
  auto font = Font::Load((assets.directory() / "fonts" / "DejaVuSans.ttf").string());
  if (!font) {
    std::fprintf(stderr, "game: the level sheet needs fonts/DejaVuSans.ttf\n");
    return 1;
  }
  GameWindow window;
  WindowConfig config;
  config.offscreen = true;
  config.width = LevelSheet::kTileWidth;
  config.height = LevelSheet::kPictureHeight;
  std::string error;
  if (!window.Open(config, error)) {
    std::fprintf(stderr, "game: cannot render off-screen (%s)\n", error.c_str());
    return 1;
  }
  // Comes after window.Open because GL needs the context that the window provides.
  auto backend = CreateGlBackend(error);
  if (!backend) {
    std::fprintf(stderr, "game: the renderer cannot start: %s\n", error.c_str());
    return 1;
  }
  LevelSheet sheet;
  {
    World world;
    world.GetService<Renderer>().AttachBackend(std::move(backend));
    RenderLevelSheet(world, levels, *font, teleportRange, sheet, numbers);
    // Detached while the window, and with it the GL context, still exists. The PNG is written
    // after the block, from the CPU image alone.
    world.GetService<Renderer>().AttachBackend(nullptr);
  }
  if (!WritePng(path, sheet.image)) {
    std::fprintf(stderr, "game: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("level sheet: %zu levels in %s (%dx%d)\n", sheet.tiles.size(), path.c_str(), sheet.image.width,
              sheet.image.height);
  return 0;
}

}  // namespace game
