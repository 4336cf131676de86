#pragma once
// The level sheet (`game --level-sheet FILE.png`): every level seen from straight above, one tile
// each in a grid, labelled with its number, its enemies and its coins, for whoever designs levels.
// The start point shows as a green dot inside a ring of the teleport range, the exit is drawn open.

#include <string>
#include <vector>

#include "platform/core/asset_ref.h"
#include "platform/render/rgb_image.h"

namespace game {

class Assets;
class Font;
class GameObject;
class World;

// What one level holds, read from its template.
struct LevelFacts {
  int enemies = 0;  // direct children of the level's EnemyParent
  int coins = 0;    // Money components, active or not
};
LevelFacts ReadLevelFacts(const GameObject& level);

// Every level asset in play order: by name, numbers compared by value ("Level2" before "Level10").
std::vector<AssetRef<GameObject>> LevelsInOrder(const Assets& assets);
// What the game plays, read from the project's first scene: the LevelManager's level list in its
// order (every level asset, LevelsInOrder, when the scene has no manager) and the player's
// teleport range (RadiusRange).
// A level that failed to load keeps its place as an empty handle.
struct PlayedGame {
  std::vector<AssetRef<GameObject>> levels;
  float teleportRange = 0;
  float swordRange = 0;  // the player's sword's reach (AbilityAttackMelee._range)
  bool listed = false;   // the levels are those the first scene's LevelManager plays, not the folder's
};
PlayedGame ReadPlayedGame(Assets& assets);
// "Level2" < "Level10": digit runs compare as numbers, the rest as text.
bool NaturalLess(const std::string& a, const std::string& b);

struct LevelSheetTile {
  std::string level;  // asset name
  std::string label;  // "7   3 enemies   5 coins"
  LevelFacts facts;
  int x = 0, y = 0;                        // top-left of the tile in the sheet, pixels
  int pictureHeight = 0, labelHeight = 0;  // the view, then the label band below it
};

struct LevelSheet {
  RgbImage image;
  std::vector<LevelSheetTile> tiles;  // in level order, left to right, top to bottom
  static constexpr int kTileWidth = 270, kPictureHeight = 400, kLabelHeight = 64, kColumns = 6;
};

// Draws `levels` through the GPU of `world` (which must have a back end) into `out`; `teleportRange`
// is the radius of the ring around each start point, in world units. Each tile is numbered from 1,
// or with `numbers[i]` where given ("12/d5" for a generated level's seed and difficulty). An empty
// handle (a level that failed to load) gets a tile of its own saying so.
void RenderLevelSheet(World& world, const std::vector<AssetRef<GameObject>>& levels, const Font& font,
                      float teleportRange, LevelSheet& out, const std::vector<std::string>& numbers = {});

// The command: opens an off-screen GPU surface, draws the played levels of `assets` and writes the PNG.
// Returns the exit code (0, or 1 with the reason printed).
int WriteLevelSheet(const std::string& path, Assets& assets);
// The same for `levels` given by the caller (generated ones), numbered as RenderLevelSheet says.
int WriteLevelSheet(const std::string& path, Assets& assets, const std::vector<AssetRef<GameObject>>& levels,
                    const std::vector<std::string>& numbers, float teleportRange);

}  // namespace game
