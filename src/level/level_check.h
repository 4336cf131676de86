#pragma once
// The content check's look at the levels the game plays (`game --check-content`): a level that
// loads may still be one no player can win. Each of these is a warning naming the level's file:
//
//   - an enemy that cannot be killed: 0 hit points or less (damage stops at 0, so it never dies),
//     or no health at all — the exit waits for every enemy;
//   - no enemies: the exit opens on the last kill, so it never opens;
//   - the start or the exit off the floor;
//   - an enemy with no reachable floor within the sword's reach, or an exit with none under it, for
//     hops a little under the teleport's range (ReachMap).

#include <string>
#include <vector>

namespace game {

class GameObject;
class World;

// What the player brings to a level: the longest hop and the sword's reach, world units.
struct PlayerReach {
  float hop = 3.6f;    // a margin under the teleport's range
  float sword = 2.2f;  // a margin under the sword's reach
  // From the player's own settings, with the same margins the shipped levels keep to.
  static PlayerReach Of(float teleportRange, float swordRange) { return {teleportRange * 0.9f, swordRange * 0.9f}; }
};

// The problems of the level whose copy `level` is placed in `world` (every object active as a
// fresh copy is, its physics registered): one text per problem, none for a level a player can win.
std::vector<std::string> FindUnwinnable(World& world, const GameObject& level, const PlayerReach& reach);

// Registers the check of every level of the first scene's level manager with the content check.
void RegisterLevelContentCheck();

}  // namespace game
