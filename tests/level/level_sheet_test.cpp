// The level sheet: one tile per shipped level, in play order, each with a drawn view and a label
// band holding its number and counts.

#include "level/level_sheet.h"

#include <gtest/gtest.h>

#include "app/game_types.h"
#include "platform/anim/anim_types.h"
#include "platform/render/offscreen_gl.h"
#include "platform/ui/font.h"

namespace game::test {
namespace {

TEST(LevelOrder, NumbersCompareByValue) {
  const struct {
    const char *a, *b;
    bool less;
  } cases[] = {{"Level2", "Level10", true}, {"Level10", "Level2", false}, {"Level02", "Level2", false},
               {"Level2", "Level2", false}, {"Level2", "Level2b", true},  {"Arena", "Level1", true},
               {"Level9x", "Level10", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " < " + c.b);
    EXPECT_EQ(NaturalLess(c.a, c.b), c.less);
  }
}

class LevelSheetTest : public OffscreenGl {};

// Pixels of the rectangle that differ from `colour` by more than a little.
int PixelsUnlike(const RgbImage& image, int x0, int y0, int w, int h, const std::uint8_t* colour) {
  int count = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const std::uint8_t* p = image.At(x, y);
      count += std::abs(p[0] - colour[0]) + std::abs(p[1] - colour[1]) + std::abs(p[2] - colour[2]) > 60;
    }
  return count;
}

TEST_F(LevelSheetTest, OneLabelledTilePerPlayedLevel) {
  Open(LevelSheet::kTileWidth, LevelSheet::kPictureHeight);
  RegisterAllTypes();
  // The game's own registry, with the kinds the game adds (clips, upgrades), as `--level-sheet` has it.
  ASSERT_TRUE(LoadContent(GAME_SOURCE_ASSETS_DIR));
  const PlayedGame game = ReadPlayedGame(Assets::Get());
  const auto& levels = game.levels;
  EXPECT_FLOAT_EQ(game.teleportRange, 4) << "the player's RadiusRange in the first scene";
  ASSERT_FALSE(levels.empty());
  auto font = Font::Load(std::string(GAME_SOURCE_ASSETS_DIR) + "/fonts/DejaVuSans.ttf");
  ASSERT_TRUE(font);
  LevelSheet sheet;
  RenderLevelSheet(scene(), levels, *font, game.teleportRange, sheet);

  ASSERT_EQ(sheet.tiles.size(), levels.size());
  const int columns = std::min<int>(LevelSheet::kColumns, static_cast<int>(levels.size()));
  const int rows = (static_cast<int>(levels.size()) + columns - 1) / columns;
  EXPECT_EQ(sheet.image.width, columns * LevelSheet::kTileWidth);
  EXPECT_EQ(sheet.image.height, rows * (LevelSheet::kPictureHeight + LevelSheet::kLabelHeight));
  const std::uint8_t band[3] = {24, 28, 36};
  for (std::size_t i = 0; i < sheet.tiles.size(); ++i) {
    const LevelSheetTile& tile = sheet.tiles[i];
    SCOPED_TRACE(tile.level);
    EXPECT_EQ(tile.level, levels[i].name());
    const LevelFacts facts = ReadLevelFacts(*levels[i]);
    EXPECT_EQ(tile.label.substr(0, tile.label.find(' ')), std::to_string(i + 1));
    EXPECT_NE(tile.label.find(std::to_string(facts.enemies) + (facts.enemies == 1 ? " enemy" : " enemies")),
              std::string::npos)
        << tile.label;
    EXPECT_NE(tile.label.find(std::to_string(facts.coins) + (facts.coins == 1 ? " coin" : " coins")), std::string::npos)
        << tile.label;
    // The label band holds text; the view holds a drawn level, not only the background.
    EXPECT_GT(PixelsUnlike(sheet.image, tile.x, tile.y + tile.pictureHeight, LevelSheet::kTileWidth - 1,
                           tile.labelHeight, band),
              150);
    const std::uint8_t* background = sheet.image.At(tile.x + 1, tile.y + 1);
    EXPECT_GT(PixelsUnlike(sheet.image, tile.x, tile.y, LevelSheet::kTileWidth - 1, tile.pictureHeight, background),
              LevelSheet::kTileWidth * tile.pictureHeight / 20);
  }
  if (HasFailure()) WritePng(std::string(GAME_BINARY_DIR) + "/level_sheet.actual.png", sheet.image);
}

}  // namespace
}  // namespace game::test
